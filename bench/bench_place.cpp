// How fast and how lean placing a big photo on a screen is.
//
// Makes an 8000 x 6000 baseline JPEG in a temporary folder, then times:
//  - libjpeg-turbo decoding the whole file once, every row into one reused
//    row buffer (the reference);
//  - "Fill": the picture placed to fill the screen from nothing kept (the
//    file is reduced by a DCT scale, resampled, composed);
//  - one re-compose while dragging: the screen composed again from the kept
//    picture at a new offset, decorations included;
//  - the default import (the corner at 1:1), which must stay as it was;
// and measures Fill's peak memory in a fresh child process (this program
// run again with --child).
//
// Goals: Fill at most 1/3 of the full decode; its peak memory under 64 MB;
// a re-compose under 2 ms.
//
// Usage: bench_place [asset folder]   (default: the assets beside the source)
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/bench_util.h"
#include "editor/commands.h"
#include "editor/placement.h"
#include "editor/theme.h"

namespace fs = std::filesystem;
using namespace sz;

namespace {

std::unique_ptr<Theme> LoadTheme(const std::string& assets) {
  Error err;
  auto theme = Theme::Load(assets, &err);
  if (!theme) {
    std::fprintf(stderr, "%s\n", err.message.c_str());
    std::exit(2);
  }
  return theme;
}

bool Check(bool ok, const Error& err) {
  if (!ok) std::fprintf(stderr, "%s\n", err.message.c_str());
  return ok;
}

bool Fill(Theme& theme, int palette, const std::string& path) {
  Error err;
  if (!Check(ImportPicture(theme, palette, path, TextOptions(), &err), err)) return false;
  const PlacedPicture& placed = theme.placed(palette);
  return Check(PlacePicture(theme, palette, PlacementFor(PlaceMode::kFill, placed.width(), placed.height()),
                            TextOptions(), &err),
               err);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
    auto theme = LoadTheme(argv[2]);
    if (!Fill(*theme, 1, argv[3])) return 2;
    std::printf("%ld\n", bench::PeakKb());
    return 0;
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string assets =
      argc > 1 ? argv[1] : (fs::path(__FILE__).parent_path().parent_path() / "assets").string() + "/";
  const fs::path dir = fs::temp_directory_path() / ("sz-bench-place-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string jpeg = (dir / "photo.jpg").string();
  std::printf("making an 8000 x 6000 baseline JPEG in %s ...\n", dir.c_str());
  std::fflush(stdout);
  bench::WriteJpeg(jpeg, 8000, 6000, false);

  auto theme = LoadTheme(assets);
  const double decode_ms = bench::BestMs(3, [&] { return bench::FullJpegDecode(jpeg, JCS_EXT_RGBX); });
  const double import_ms = bench::BestMs(5, [&] {
    Error err;
    return Check(ImportPicture(*theme, 2, jpeg, TextOptions(), &err), err);
  });
  // Each run imports afresh, so nothing scaled is kept from the run before;
  // the corner import's own time is taken off.
  const double fill_ms = bench::BestMs(3, [&] { return Fill(*theme, 1, jpeg); }) - import_ms;

  const Placement fill = theme->placed(1).placement();
  constexpr int kMoves = 400;
  const double moves_ms = bench::BestMs(3, [&] {
    for (int i = 0; i < kMoves; ++i) {
      Error err;
      if (!Check(PlacePicture(*theme, 1, Moved(fill, i % 40 - 20, i % 30 - 15), TextOptions(), &err), err))
        return false;
    }
    return true;
  });
  const double recompose_ms = moves_ms / kMoves;
  const long peak_kb = bench::ChildPeakKb(self, {"--child", assets, jpeg});

  const bool pass = fill_ms <= decode_ms / 3 && peak_kb > 0 && peak_kb < 64 * 1024 && recompose_ms < 2;
  std::printf("8000 x 6000 baseline JPEG (%.1f MB)\n", fs::file_size(jpeg) / 1e6);
  std::printf("  full decode (libjpeg-turbo alone) %8.1f ms\n", decode_ms);
  std::printf("  Fill                              %8.1f ms   ratio %.3f (goal <= 1/3)\n", fill_ms,
              fill_ms / decode_ms);
  std::printf("  Fill peak memory (whole process)  %8.1f MB  (goal < 64 MB)\n", peak_kb / 1024.0);
  std::printf("  re-compose while dragging         %8.3f ms  (goal < 2 ms)\n", recompose_ms);
  std::printf("  default import (corner, 1:1)      %8.1f ms\n", import_ms);
  std::printf("  %s\n", pass ? "ok" : "MISSED");
  fs::remove_all(dir);
  return pass ? 0 : 1;
}
