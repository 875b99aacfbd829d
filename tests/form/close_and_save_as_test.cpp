// The close question and "Save SIS as...", as the form logic decides them
// for both windows.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "app/form_logic.h"
#include "export/text_files.h"
#include "os/settings.h"
#include "os/utf8_path.h"
#include "tests/form/form_fixture.h"
#include "tests/support/theme_sis_fixture.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::FormLogicTest;

class CloseTest : public FormLogicTest {
 protected:
  void SetUp() override {
    FormLogicTest::SetUp();
    save_sis_ = [this](Theme&, const Options&, const ExportSetup& setup) {
      saved_as_.push_back(setup.save_as);
      ExportResult result;
      result.ok = export_works_;
      result.sis_path = setup.save_as.empty() ? folder_ / "skinwright.sis" : setup.save_as;
      result.failed_step = ExportStep::kBuildPackage;
      result.message = "Couldn't build 'skinwright.sis': the disk is full";
      return result;
    };
  }
  bool export_works_ = true;
  std::vector<std::string> saved_as_;  // each export's save-as name
};

// The question comes exactly when something that no save wrote would be
// lost: never when nothing changed, always when something did.
TEST_F(CloseTest, AsksBeforeClosingOnlyOverUnsavedChanges) {
  struct Case {
    const char* name;
    std::function<void()> before;  // from the start
    CloseAnswer answer;
    bool export_works;
    bool asked, closes, saved;
  };
  const auto import = [this] {
    view_.answer = picture_;
    logic_->Command1Click();
  };
  const Case cases[] = {
      {"nothing changed", [] {}, CloseAnswer::kCancel, true, false, true, false},
      {"display choices only",
       [&] {
         logic_->SetPhoneColours(false);
         logic_->ShowPhoneView();
       },
       CloseAnswer::kCancel, true, false, true, false},
      {"an import, cancelled", import, CloseAnswer::kCancel, true, true, false, false},
      {"an import, not saved", import, CloseAnswer::kDontSave, true, true, true, false},
      {"an import, saved", import, CloseAnswer::kSave, true, true, true, true},
      {"an import, the save fails", import, CloseAnswer::kSave, false, true, false, true},
      {"an option typed",
       [&] {
         view_.wallpaper = "2";
         logic_->OptionsEdited();
       },
       CloseAnswer::kCancel, true, true, false, false},
      {"a theme opened",
       [&] {
         const std::string sis = folder_ / "opened.sis";
         test::WriteBytes(sis, test::ThemeSisFixture(false, 3).Sis());
         logic_->ImportFile(sis);
       },
       CloseAnswer::kCancel, true, false, true, false},
      {"undone back to the start",
       [&] {
         import();
         logic_->Undo();
       },
       CloseAnswer::kCancel, true, false, true, false},
      {"saved with Save SIS",
       [&] {
         import();
         logic_->Command2Click();
       },
       CloseAnswer::kCancel, true, false, true, true},
      {"saved with Save SIS as",
       [&] {
         import();
         view_.save_answer = folder_ / "mine.sis";
         logic_->SaveSisAs();
       },
       CloseAnswer::kCancel, true, false, true, true},
      {"a save that failed",
       [&] {
         export_works_ = false;
         import();
         logic_->Command2Click();
       },
       CloseAnswer::kCancel, false, true, false, true},
      {"changed after a save",
       [&] {
         import();
         logic_->Command2Click();
         logic_->TestClick();
       },
       CloseAnswer::kCancel, true, true, false, true},
      {"undone after a save",
       [&] {
         import();
         logic_->Command2Click();
         logic_->Undo();
       },
       CloseAnswer::kCancel, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logic_ = std::make_unique<FormLogic>(test::LoadTheme(folder_.path()), view_,
                                         FormLogic::Seams{{}, save_sis_, {}, {}, [this] { return now_; }});
    view_ = test::FakeView();
    saved_as_.clear();
    export_works_ = true;
    c.before();
    export_works_ = c.export_works;
    view_.close_answer = c.answer;
    view_.questions.clear();
    EXPECT_EQ(logic_->MayClose(), c.closes);
    EXPECT_EQ(view_.questions, c.asked ? std::vector<std::string>{kCloseQuestion}
                                       : std::vector<std::string>{});
    EXPECT_EQ(!saved_as_.empty(), c.saved);
  }
  EXPECT_STREQ(kCloseSaveCaption, "Save SIS");
  EXPECT_STREQ(kCloseDontSaveCaption, "Don't save");
  EXPECT_STREQ(kCloseCancelCaption, "Cancel");
}

// The Save dialog offers "skinwright.sis" in the work folder the first
// time, then the folder last saved to, in this run and the next; the export
// gets the name (with ".sis" when it had no ending) and the message names
// it.
TEST_F(CloseTest, SaveSisAsNamesTheFileAndRemembersItsFolder) {
  const std::string settings = folder_ / "config/settings";
  const std::string elsewhere = folder_ / "Documents";
  fs::create_directories(elsewhere);
  const auto start = [&] {
    FormLogic::Seams seams;
    seams.save_sis = save_sis_;
    seams.settings_path = settings;
    logic_ = std::make_unique<FormLogic>(test::LoadTheme(folder_.path()), view_, seams);
  };
  start();
  view_.save_answer = "";
  logic_->SaveSisAs();
  ASSERT_EQ(view_.save_requests.size(), 1u);
  const SaveDialogRequest& first = view_.save_requests[0];
  EXPECT_STREQ(first.title, "Save SIS as");
  EXPECT_STREQ(first.filter.description, "Installation files");
  EXPECT_STREQ(first.filter.patterns, "*.sis");
  EXPECT_EQ(first.start_folder, logic_->theme().work_folder);
  EXPECT_EQ(first.file_name, "skinwright.sis");
  EXPECT_TRUE(saved_as_.empty()) << "cancelled: nothing saved";

  view_.save_answer = Utf8FromPath(PathFromUtf8(elsewhere) / "summer");
  logic_->SaveSisAs();
  const std::string summer = Utf8FromPath(PathFromUtf8(elsewhere) / "summer.sis");
  EXPECT_EQ(saved_as_, std::vector<std::string>{summer});
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_FALSE(view_.messages[0].failure);
  EXPECT_NE(view_.messages[0].text.find("'" + summer + "'"), std::string::npos)
      << view_.messages[0].text;
  EXPECT_EQ(view_.messages[0].open_folder, elsewhere);

  // The next run opens the dialog there.
  start();
  view_.save_requests.clear();
  logic_->SaveSisAs();
  ASSERT_EQ(view_.save_requests.size(), 1u);
  EXPECT_EQ(view_.save_requests[0].start_folder, elsewhere);
  EXPECT_EQ(Settings::Read(settings).Value(kSaveFolderSetting), elsewhere);
}

// A name the export writes or removes in the work folder would lose that
// file or the package: refused before any work. The work folder's own
// installation file is a plain save.
TEST_F(CloseTest, SaveSisAsRefusesTheExportsOwnFiles) {
  struct Case {
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {"EidPic0.bmp", true},     {"skinwright.pkg", true}, {"SKINWRIGHT.PKG", true},
      {"new.bmp", true},         {"makesis.exe", false},   {"skinwright.sis", false},
      {"my theme.sis", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_.messages.clear();
    saved_as_.clear();
    const std::string path = folder_ / c.name;
    view_.save_answer = path;
    logic_->SaveSisAs();
    EXPECT_EQ(saved_as_.empty(), c.refused);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].failure, c.refused) << view_.messages[0].text;
    if (c.refused)
      EXPECT_EQ(view_.messages[0].text.rfind("Couldn't save '" + path + "': it names '", 0), 0u)
          << view_.messages[0].text;
  }
}

// Keys alone: import, move, Save SIS as and close, as the windows hand
// them over.
TEST_F(CloseTest, KeysAloneImportPlaceSaveAndClose) {
  view_.answer = picture_;
  EXPECT_TRUE(logic_->Shortcut(FormKey::kCtrlO));
  ASSERT_FALSE(logic_->theme().placed(1).empty());
  EXPECT_TRUE(logic_->ScreenKey(FormKey::kShiftRight));
  EXPECT_EQ(logic_->theme().placed(1).placement().x, -10);
  EXPECT_TRUE(logic_->ScreenKey(FormKey::kPlus));
  EXPECT_GT(logic_->theme().placed(1).placement().scale, 1);
  view_.save_answer = folder_ / "keys.sis";
  EXPECT_TRUE(logic_->Shortcut(FormKey::kCtrlShiftS));
  EXPECT_EQ(saved_as_, std::vector<std::string>{folder_ / "keys.sis"});
  view_.events.clear();
  EXPECT_TRUE(logic_->Shortcut(FormKey::kCtrlQ));
  EXPECT_EQ(view_.events, std::vector<std::string>{"close"});
  EXPECT_TRUE(logic_->MayClose());
  EXPECT_TRUE(view_.questions.empty());
}

}  // namespace
}  // namespace sz
