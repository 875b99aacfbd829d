// How fast the phone view follows a drag.
//
// Imports a 1600 x 1200 photo-like picture into palette 1 (filled to the
// screen), opens the phone view at 4x with phone colours on and the phone's
// indicators shown, and times one step of a drag: the form logic places the
// picture again (the screen re-composed, decorations included), the view
// hears the refresh and composes what its window shows (the screen in phone
// colours, the indicators over a copy, every pixel a 4 x 4 block). The
// window's own blit is not counted. Before / after (two screens) is shown
// beside, for information.
//
// Goal: one re-compose, logic and view together, at most 4 ms.
//
// Usage: bench_phone_view [asset folder]   (default: the run folder's assets)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/form_logic.h"
#include "app/phone_view.h"
#include "bench/bench_util.h"
#include "editor/placement.h"

namespace fs = std::filesystem;
using namespace sz;

namespace {

class QuietView : public FormView {
 public:
  std::string AskFileToOpen(const OpenDialogRequest&) override { return {}; }
  void ShowMessage(const Message& message) override {
    std::fprintf(stderr, "%s\n", message.text.c_str());
    std::exit(2);
  }
  void SetBusy(bool) override {}
  int SelectedTabIndex() const override { return 0; }
  std::string LinesText() const override { return "Y"; }
  std::string WallpaperText() const override { return "1"; }
};

class CountingWindow : public PhoneViewWindow {
 public:
  void Repaint() override { ++repaints; }
  void ShowMessage(const Message& message) override { QuietView().ShowMessage(message); }
  long repaints = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string assets = argc > 1 ? std::string(argv[1]) + "/" : std::string(SZ_RUN_DIR) + "/";
  const fs::path dir = fs::temp_directory_path() / ("bench_phone_view." + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string picture = (dir / "photo.bmp").string();
  bench::WriteBmp(picture, 1600, 1200);

  Error err;
  auto theme = Theme::Load(assets, &err);
  if (!theme) {
    std::fprintf(stderr, "%s\n", err.message.c_str());
    return 2;
  }
  theme->work_folder = dir.string() + "/";
  QuietView view;
  FormLogic logic(std::move(theme), view);
  logic.ImportFile(picture);
  logic.ScreenMenu(PlaceMode::kFill);
  logic.SetPhoneColours(true);

  CountingWindow window;
  PhoneView phone(logic, window, assets);
  phone.SetIndicators(true);

  constexpr int kMoves = 400;
  auto drag = [&](bool before_after) {
    phone.SetBeforeAfter(before_after);
    phone.SetClientSize(PhoneView::ContentSize(4, before_after));
    phone.Picture();
    return bench::BestMs(3, [&] {
      logic.ScreenPressAt({88, 110});
      for (int i = 0; i < kMoves; ++i) {
        logic.ScreenDragTo({88 + i % 40 - 20, 110 + i % 30 - 15});
        phone.Picture();
      }
      logic.ScreenRelease();
      return true;
    }) / kMoves;
  };
  const long repaints_before = window.repaints;
  const double one_ms = drag(false);
  const int zoom = phone.Zoom();
  const double two_ms = drag(true);
  // The logic's share alone: the same drag with the view closed.
  const double logic_ms = bench::BestMs(3, [&] {
    logic.ScreenPressAt({88, 110});
    for (int i = 0; i < kMoves; ++i) logic.ScreenDragTo({88 + i % 40 - 20, 110 + i % 30 - 15});
    logic.ScreenRelease();
    return true;
  }) / kMoves;

  const bool followed = window.repaints - repaints_before >= kMoves;
  const bool pass = followed && zoom == 4 && one_ms <= 4;
  std::printf("phone view at %dx, phone colours and indicators on, 1600 x 1200 picture filled\n", zoom);
  std::printf("  one re-compose while dragging     %8.3f ms  (goal <= 4 ms)\n", one_ms);
  std::printf("    of which the form logic         %8.3f ms\n", logic_ms);
  std::printf("  the same, before / after          %8.3f ms\n", two_ms);
  std::printf("  the view followed every step      %s\n", followed ? "yes" : "NO");
  std::printf("  %s\n", pass ? "ok" : "MISSED");
  fs::remove_all(dir);
  return pass ? 0 : 1;
}
