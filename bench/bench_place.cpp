// How fast and how lean placing a big photo on a screen is.
//
// Makes an 8000 x 6000 (48-megapixel) baseline JPEG in a temporary folder,
// a copy of it stored turned (EXIF orientation 6) and a small 400 x 300
// JPEG, then times:
//  - libjpeg-turbo decoding the whole file once, every row into one reused
//    row buffer (the reference);
//  - "Fill": the picture placed to fill the screen from nothing kept (the
//    file is reduced by a DCT scale, resampled, composed);
//  - Fill against its floor, in CPU time: libjpeg-turbo's own decode of the
//    same file shrunk to 1/8 by its DCT scaling, in this process, from the
//    file read whole into memory (JpegDecodeFromMemory). Fill has to do that
//    much whatever else it does (Huffman decoding, most of both, can't be
//    skipped). The same decode through libjpeg's file reader, as `djpeg
//    -scale 1/8` does it, is shown beside. Each is taken for the small
//    picture too and that is subtracted, so the fixed costs of either
//    (opening, reading the header, composing the screen) cancel; the medians
//    of several alternating runs are compared;
//  - one re-compose while dragging: the screen composed again from the kept
//    picture at a new offset, decorations included;
//  - the default import (the corner at 1:1), which must stay as it was;
// and measures Fill's peak memory in a fresh child process (this program
// run again with --child), for the upright file and for the turned one.
//
// Goals: Fill at most 1/3 of the full decode and at most 1.1 x its floor;
// its peak memory under 64 MB; a re-compose under 2 ms.
//
// Usage: bench_place [asset folder]   (default: the assets beside the source)
//        bench_place --fills N <asset folder> <picture>: N imports and Fills
//        of the picture, and nothing else (to run under a profiler)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
  if (argc == 5 && std::strcmp(argv[1], "--fills") == 0) {  // for a profiler
    auto theme = LoadTheme(argv[3]);
    for (int i = std::atoi(argv[2]); i > 0; --i)
      if (!Fill(*theme, 1, argv[4])) return 2;
    return 0;
  }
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
  const std::string turned = (dir / "photo-turned.jpg").string();
  const std::string small = (dir / "small.jpg").string();
  std::printf("making an 8000 x 6000 baseline JPEG in %s ...\n", dir.c_str());
  std::fflush(stdout);
  bench::WriteJpeg(jpeg, 8000, 6000, false);
  bench::WriteTurnedCopy(jpeg, turned);
  bench::WriteJpeg(small, 400, 300, false);

  auto theme = LoadTheme(assets);
  const double decode_ms = bench::BestMs(3, [&] { return bench::FullJpegDecode(jpeg, JCS_EXT_RGBX); });
  const double import_ms = bench::BestMs(5, [&] {
    Error err;
    return Check(ImportPicture(*theme, 2, jpeg, TextOptions(), &err), err);
  });
  // Each run imports afresh, so nothing scaled is kept from the run before;
  // the corner import's own time is taken off.
  const double fill_ms = bench::BestMs(3, [&] { return Fill(*theme, 1, jpeg); }) - import_ms;

  // Fill alone (the import before it is not counted) against the floor, in
  // CPU time, each less the same for the small picture.
  auto fill_cpu_ms = [&](const std::string& path) {
    Error err;
    if (!Check(ImportPicture(*theme, 3, path, TextOptions(), &err), err)) std::exit(1);
    const PlacedPicture& placed = theme->placed(3);
    const Placement fill = PlacementFor(PlaceMode::kFill, placed.width(), placed.height());
    return bench::CpuMsOf([&] { return Check(PlacePicture(*theme, 3, fill, TextOptions(), &err), err); });
  };
  auto floor_cpu_ms = [&](const std::string& path) {
    return bench::CpuMsOf([&] { return bench::JpegDecodeFromMemory(path, 8); });
  };
  auto djpeg_cpu_ms = [&](const std::string& path) {
    return bench::CpuMsOf([&] { return bench::FullJpegDecode(path, JCS_RGB, 8); });
  };
  std::vector<double> fills, floors, djpegs, small_fills, small_floors, small_djpegs;
  for (int run = 0; run < 9; ++run) {
    floors.push_back(floor_cpu_ms(jpeg));
    fills.push_back(fill_cpu_ms(jpeg));
    djpegs.push_back(djpeg_cpu_ms(jpeg));
    small_floors.push_back(floor_cpu_ms(small));
    small_fills.push_back(fill_cpu_ms(small));
    small_djpegs.push_back(djpeg_cpu_ms(small));
  }
  const double fill_cpu = bench::Median(fills) - bench::Median(small_fills);
  const double floor_cpu = bench::Median(floors) - bench::Median(small_floors);
  const double djpeg_cpu = bench::Median(djpegs) - bench::Median(small_djpegs);
  // A turned file's corner lies along a side of the stored picture: its
  // import decodes more, and is taken off on its own.
  const double turned_import_ms = bench::BestMs(3, [&] {
    Error err;
    return Check(ImportPicture(*theme, 2, turned, TextOptions(), &err), err);
  });
  const double turned_fill_ms = bench::BestMs(3, [&] { return Fill(*theme, 1, turned); }) - turned_import_ms;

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
  const long turned_peak_kb = bench::ChildPeakKb(self, {"--child", assets, turned});
  const long small_peak_kb = bench::ChildPeakKb(self, {"--child", assets, small});

  const bool pass = fill_ms <= decode_ms / 3 && fill_cpu <= 1.1 * floor_cpu && peak_kb > 0 &&
                    peak_kb < 64 * 1024 && turned_peak_kb > 0 && turned_peak_kb < 64 * 1024 &&
                    recompose_ms < 2;
  std::printf("8000 x 6000 baseline JPEG (%.1f MB)\n", fs::file_size(jpeg) / 1e6);
  std::printf("  full decode (libjpeg-turbo alone) %8.1f ms\n", decode_ms);
  std::printf("  Fill                              %8.1f ms   ratio %.3f (goal <= 1/3)\n", fill_ms,
              fill_ms / decode_ms);
  std::printf("  CPU time, medians of 9, less those of a 400 x 300 JPEG:\n");
  std::printf("    1/8 DCT-scaled decode (floor)   %8.1f ms   (%.1f - %.1f)\n", floor_cpu,
              bench::Median(floors), bench::Median(small_floors));
  std::printf("    the same as djpeg reads it      %8.1f ms   (%.1f - %.1f)\n", djpeg_cpu,
              bench::Median(djpegs), bench::Median(small_djpegs));
  std::printf("    Fill                            %8.1f ms   (%.1f - %.1f)   ratio %.3f (goal <= 1.1)\n",
              fill_cpu, bench::Median(fills), bench::Median(small_fills), fill_cpu / floor_cpu);
  std::printf("  Fill peak memory (whole process)  %8.1f MB  (goal < 64 MB)\n", peak_kb / 1024.0);
  std::printf("  the same stored turned (EXIF 6):  Fill %.1f ms, peak memory %.1f MB (goal < 64 MB)\n",
              turned_fill_ms, turned_peak_kb / 1024.0);
  std::printf("  (peak memory of Fill of the 400 x 300 JPEG: %.1f MB)\n", small_peak_kb / 1024.0);
  std::printf("  re-compose while dragging         %8.3f ms  (goal < 2 ms)\n", recompose_ms);
  std::printf("  default import (corner, 1:1)      %8.1f ms\n", import_ms);
  std::printf("  %s\n", pass ? "ok" : "MISSED");
  fs::remove_all(dir);
  return pass ? 0 : 1;
}
