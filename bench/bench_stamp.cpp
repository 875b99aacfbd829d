// How fast and how lean the banner stamp is when the "Beach" screen holds a
// huge picture: the stamp saves that stored picture whole as new.bmp.
//
// Makes its own inputs in a temporary folder: a 100-megapixel 24-bit BMP and
// a 100-megapixel baseline JPEG. For each it imports the picture into
// palette 2, then times StampBanner against decoding the whole picture once
// (every row, a band at a time, kept nowhere), and measures the stamp's peak
// memory in a fresh child process (this program run again with --child).
//
// Goals: peak memory under 64 MB whatever the picture's size; the stamp at
// most 2 x one decode of the picture in CPU time. Wall time is shown too: it
// adds the disk's time to take 300 MB, which the all-or-nothing save waits
// for (it flushes the file before renaming it), shown apart as the time to
// save as many bytes alone.
//
// Usage: bench_stamp [asset folder]   (default: the assets beside the source)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_util.h"
#include "editor/commands.h"
#include "editor/theme.h"
#include "os/file_util.h"
#include "pictures/picture_file.h"

namespace fs = std::filesystem;
using namespace sz;

namespace {

std::unique_ptr<Theme> LoadTheme(const std::string& assets, const std::string& work) {
  Error err;
  auto theme = Theme::Load(assets, &err);
  if (!theme) {
    std::fprintf(stderr, "%s\n", err.message.c_str());
    std::exit(2);
  }
  theme->work_folder = work;
  return theme;
}

class DroppingSink final : public RowSink {
 public:
  bool TakeBand(int, Image&) override { return true; }
};

bool Stamp(Theme& theme) {
  Error err;
  if (StampBanner(theme, 1, &err)) return true;
  std::fprintf(stderr, "%s\n", err.message.c_str());
  return false;
}

bool Import(Theme& theme, const std::string& picture) {
  Error err;
  if (ImportPicture(theme, 2, picture, TextOptions(), &err)) return true;
  std::fprintf(stderr, "%s\n", err.message.c_str());
  return false;
}

// Child: import, stamp once, print the process's peak memory.
int ChildStamp(const std::string& assets, const std::string& picture, const std::string& work) {
  auto theme = LoadTheme(assets, work);
  if (!Import(*theme, picture) || !Stamp(*theme)) return 2;
  std::printf("%ld\n", bench::PeakKb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return ChildStamp(argv[2], argv[3], argv[4]);
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string assets =
      argc > 1 ? argv[1] : (fs::path(__FILE__).parent_path().parent_path() / "assets").string() + "/";

  const fs::path dir = fs::temp_directory_path() / ("sz-bench-stamp-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string work = dir.string() + "/";
  const std::string bmp = (dir / "huge.bmp").string();
  const std::string jpeg = (dir / "huge.jpg").string();
  std::printf("making inputs in %s ...\n", dir.c_str());
  std::fflush(stdout);
  bench::WriteBmp(bmp, 10000, 10000);
  bench::WriteJpeg(jpeg, 10000, 10000, false);

  bool ok = true;
  for (const auto& [name, path] : {std::pair{"10000 x 10000 24-bit BMP", bmp},
                                   std::pair{"10000 x 10000 baseline JPEG", jpeg}}) {
    auto theme = LoadTheme(assets, work);
    if (!Import(*theme, path)) return 2;
    auto picture = PictureFile::Open(path, nullptr);
    if (!picture) return 2;
    // One decode of every row, in the bands the stamp uses, kept nowhere.
    DroppingSink dropped;
    const int band_rows = std::max(1, (1 << 20) / picture->width());
    auto decode = [&] { return picture->DecodeBands(band_rows, kWhite, dropped, nullptr); };
    const double decode_ms = bench::BestMs(3, decode), decode_cpu_ms = bench::BestCpuMs(3, decode);
    const double decode_all_ms = bench::BestMs(1, [&] {
      Image all;
      return picture->DecodeAll(kWhite, &all, nullptr);
    });
    auto stamp = [&] { return Stamp(*theme); };
    const double stamp_ms = bench::BestMs(3, stamp), stamp_cpu_ms = bench::BestCpuMs(3, stamp);
    // The part no saver avoids: writing as many bytes all or nothing
    // (AtomicFile, which flushes them to disk before the rename).
    const Bytes zeros(fs::file_size(dir / "new.bmp"));
    const double write_ms = bench::BestMs(3, [&] {
      return WriteFileAtomic((dir / "same-size.bin").string(), zeros, nullptr);
    });
    const long peak_kb = bench::ChildPeakKb(self, {"--child", assets, path, work});
    const bool pass = stamp_cpu_ms <= 2 * decode_cpu_ms && peak_kb > 0 && peak_kb < 64 * 1024;
    ok = ok && pass;
    std::printf("%s (%.1f MB), new.bmp %.1f MB\n", name, fs::file_size(path) / 1e6,
                fs::file_size(dir / "new.bmp") / 1e6);
    std::printf("  CPU time:  stamp %7.1f ms   decode once %7.1f ms   ratio %.2f (goal <= 2)\n",
                stamp_cpu_ms, decode_cpu_ms, stamp_cpu_ms / decode_cpu_ms);
    std::printf("  wall time: stamp %7.1f ms   decode once %7.1f ms   ratio %.2f\n", stamp_ms,
                decode_ms, stamp_ms / decode_ms);
    std::printf("  (saving as many bytes alone, flushed to disk: %.1f ms; decoding into one\n"
                "  image of the whole picture: %.1f ms)\n", write_ms, decode_all_ms);
    std::printf("  stamp peak memory %.1f MB (goal < 64 MB)\n", peak_kb / 1024.0);
    std::printf("  %s\n", pass ? "ok" : "MISSED");
    fs::remove(dir / "same-size.bin");
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
