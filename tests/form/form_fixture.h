// The form logic's test fixture: a fake view that records what the logic
// asks of it and answers as told, and a logic over the sample theme with a
// twin theme that tests change by direct core calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form_logic.h"
#include "pictures/bmp_write.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz::test {

inline const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";


// A view that records what the logic asks of it and answers as told.
class FakeView : public FormView {
 public:
  std::string AskFileToOpen(const OpenDialogRequest& request) override {
    requests.push_back(request);
    events.push_back("open");
    return answer;
  }
  void ShowMessage(const Message& message) override {
    messages.push_back(message);
    events.push_back("message");
  }
  void SetBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
  int SelectedTabIndex() const override { return tab_index; }
  std::string LinesText() const override { return lines; }
  std::string WallpaperText() const override { return wallpaper; }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    events.push_back("question");
    return yes;
  }
  void SetOptionTexts(const std::string& lines_text, const std::string& wallpaper_text) override {
    lines = lines_text;
    wallpaper = wallpaper_text;
  }
  void ShowPhoneView() override { events.push_back("phone view"); }
  std::string AskFileToSave(const SaveDialogRequest& request) override {
    save_requests.push_back(request);
    events.push_back("save dialog");
    return save_answer;
  }
  CloseAnswer AskSaveBeforeClose(const std::string& question) override {
    questions.push_back(question);
    events.push_back("close question");
    return close_answer;
  }
  void SelectTab(int index) override {
    tab_index = index;
    events.push_back("tab " + std::to_string(index));
  }
  void ShowScreenMenu() override { events.push_back("screen menu"); }
  void CloseWindow() override { events.push_back("close"); }
  int ShowAbout(const AboutBox& about) override {
    abouts.push_back(about);
    ShowMessage(about.message);
    return about_answer < 0 ? about.chosen : about_answer;
  }

  int tab_index = 0;  // the selected tab as the toolkit counts, -1 for none
  std::string lines = "Y", wallpaper = "1";
  std::string answer;  // what the Open dialog hands back
  bool yes = true;     // the answer to every question
  std::vector<std::string> questions;
  std::vector<OpenDialogRequest> requests;
  std::string save_answer;  // what the Save dialog hands back
  CloseAnswer close_answer = CloseAnswer::kCancel;
  std::vector<SaveDialogRequest> save_requests;
  std::vector<Message> messages;
  std::vector<AboutBox> abouts;
  int about_answer = -1;  // the language chosen in the About box; -1: none changed
  std::vector<std::string> events;
};

class FormLogicTest : public testing::Test {
 protected:
  void SetUp() override {
    Error err;
    ASSERT_TRUE(SaveBmp24(picture_, Stripes(), &err)) << err.message;
    FormLogic::Seams seams;
    seams.clock = [this] { return now_; };
    seams.save_sis = [this](Theme& theme, const Options& options, const ExportSetup& setup) {
      seen_options_ = &options;
      events_at_export_ = view_.events;
      return save_sis_ ? save_sis_(theme, options, setup) : ExportResult{};
    };
    logic_ = std::make_unique<FormLogic>(LoadTheme(folder_.path()), view_, seams);
    twin_ = LoadTheme(folder_.path());
    ASSERT_TRUE(twin_);
  }

  // A picture no sample looks like: diagonal stripes, 180 x 230 so it is cut.
  static Image Stripes() {
    Image image = Image::Make(180, 230);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.At(x, y) = ((x + y) / 8) % 2 ? Rgb(240, 120, 0) : Rgb(0, 90, 200);
    return image;
  }
  // Every screen of the logic's theme equals the twin's.
  void ExpectScreensAsTwin() {
    for (int p = 1; p <= kPaletteCount; ++p)
      EXPECT_TRUE(SameImage(logic_->theme().screen(p).drawn(), twin_->screen(p).drawn())) << p;
  }

  TempFolder folder_;
  const std::string picture_ = folder_ / "stripes.bmp";
  FakeView view_;
  std::unique_ptr<FormLogic> logic_;
  std::unique_ptr<Theme> twin_;  // the same theme, changed by direct core calls
  std::function<ExportResult(Theme&, const Options&, const ExportSetup&)> save_sis_;
  const Options* seen_options_ = nullptr;
  std::vector<std::string> events_at_export_;
  double now_ = 0;  // the logic's clock, in seconds
};

}  // namespace sz::test
