// What undo costs: the memory 100 steps hold over four 48-megapixel photos,
// and how long undoing and redoing a placement takes.
//
// Makes an 8000 x 6000 baseline JPEG and three copies, imports each into a
// palette and fills the screen with it, imports them all once more (a new
// picture replaces the old one, which a step still shows), then moves and
// zooms the pictures until 100 steps are recorded, as the window records
// them. The memory the history holds is what the heap gives back when it is
// dropped (mallinfo2: bytes in use), so the program's own memory, the theme
// and the pictures the screens show now, is not counted. Then the last move
// is undone and redone, timed.
//
// Goals: at most 64 MB held by 100 steps; undo and redo of a placement
// (a move) at most 4 ms each.
//
// Usage: bench_history [asset folder]   (default: the assets beside the source)
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "editor/commands.h"
#include "editor/history.h"
#include "editor/placement.h"
#include "editor/theme.h"

namespace fs = std::filesystem;
using namespace sz;

namespace {

void Must(bool ok, const Error& err) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", err.message.c_str());
  std::exit(1);
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char** argv) {
  const std::string assets =
      argc > 1 ? argv[1] : (fs::path(__FILE__).parent_path().parent_path() / "assets").string() + "/";
  const fs::path dir = fs::temp_directory_path() / ("sz-bench-history-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> photos;
  std::printf("making four 8000 x 6000 baseline JPEGs in %s ...\n", dir.c_str());
  std::fflush(stdout);
  for (int p = 1; p <= kPaletteCount; ++p) {
    photos.push_back((dir / ("photo" + std::to_string(p) + ".jpg")).string());
    if (p == 1)
      bench::WriteJpeg(photos[0], 8000, 6000, false);
    else
      fs::copy_file(photos[0], photos.back());
  }

  Error err;
  auto theme = Theme::Load(assets, &err);
  Must(theme != nullptr, err);
  TextOptions options;
  ThemeState state = KeptState(*theme, options);
  auto history = std::make_unique<History>(state);
  const std::size_t heap_before = HeapInUse();
  int steps = 0;
  const auto record = [&](int palette, const char* burst = "") {
    state.screens[palette - 1] = PictureScreen(*theme, palette);
    history->Record(state, burst);
    ++steps;
  };
  for (int round = 0; round < 2; ++round)
    for (int p = 1; p <= kPaletteCount; ++p) {
      Must(ImportPicture(*theme, p, photos[p - 1], options, &err), err);
      record(p);
      Must(PlacePicture(*theme, p, PlacementFor(PlaceMode::kFill, 8000, 6000), options, &err), err);
      record(p);
    }
  for (int i = 0; steps < static_cast<int>(History::kMaxSteps); ++i) {
    const int p = i % kPaletteCount + 1;
    const Placement& at = theme->placed(p).placement();
    // Mostly drags; every fifth step a turn of the wheel.
    const Placement next =
        i % 5 == 4 ? Zoomed(at, 1.25, 88, 110, 8000, 6000) : Moved(at, 3 + i % 7, 2 + i % 5);
    Must(PlacePicture(*theme, p, next, options, &err), err);
    record(p);
  }
  const std::size_t heap_with = HeapInUse();

  // Undo and redo of the last step, a move on one screen.
  std::vector<double> undo_ms, redo_ms;
  for (int run = 0; run < 21; ++run) {
    ThemeState from = history->current();
    undo_ms.push_back(bench::CpuMsOf([&] {
      Must(ApplyState(*theme, from, history->Undo(), &err), err);
      return true;
    }));
    from = history->current();
    redo_ms.push_back(bench::CpuMsOf([&] {
      Must(ApplyState(*theme, from, history->Redo(), &err), err);
      return true;
    }));
  }

  history.reset();
  const std::size_t heap_after = HeapInUse();
  const double held_mb = (static_cast<double>(heap_with) - static_cast<double>(heap_after)) / 1e6;
  const double undo = bench::Median(undo_ms), redo = bench::Median(redo_ms);
  std::printf("%d steps over four 8000 x 6000 JPEGs (heap in use: %.1f MB before the steps, %.1f MB "
              "with them, %.1f MB once the history is dropped):\n",
              steps, heap_before / 1e6, heap_with / 1e6, heap_after / 1e6);
  std::printf("  held by the history          %8.2f MB   (goal <= 64 MB)\n", held_mb);
  std::printf("  undo of a move               %8.3f ms   (goal <= 4 ms, median CPU of 21)\n", undo);
  std::printf("  redo of a move               %8.3f ms   (goal <= 4 ms)\n", redo);
  const bool met = held_mb <= 64 && undo <= 4 && redo <= 4;
  std::printf("  %s\n", met ? "ok" : "MISSED");
  fs::remove_all(dir);
  return met ? 0 : 1;
}
