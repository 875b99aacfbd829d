// How fast and how lean the picture import is on huge files.
//
// Makes its own inputs in a temporary folder: an 8000 x 6000 baseline JPEG,
// the same picture as a progressive JPEG, a 100-megapixel 24-bit BMP and a
// 100-megapixel RLE8 BMP of short runs. For each it times the import
// (ImportPicture into a theme loaded from the assets) against reading the
// whole picture (a full libjpeg-turbo decode, or a streaming read of every
// byte of the BMP through one reused buffer, as `cat` does), side by side,
// and measures the import's peak memory in a fresh child process (this
// program run again with --child), so nothing of the parent counts.
//
// Goals: baseline JPEG import <= 1/25 of a full decode and under 12 MB;
// BMP import <= 1/100 of reading the file and under 8 MB; progressive JPEG
// import never slower than a full decode; RLE8 import at most 5 x the CPU
// time of `cat` reading the file (the corner's rows come last in the file, so
// the whole stream must be walked).
//
// Usage: bench_import [asset folder]   (default: the assets beside the source)
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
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
#include "editor/theme.h"
#include "os/file_util.h"
#include "pictures/picture_file.h"

namespace fs = std::filesystem;
using namespace sz;

namespace {

using bench::BestCpuMs;
using bench::BestMs;
using bench::FullJpegDecode;
using bench::StreamRead;

// The picture layer alone: open and decode the corner the import shows.
bool DecodeCorner(const std::string& path) {
  Error err;
  auto pic = PictureFile::Open(path, &err);
  Image img;
  return pic && pic->DecodeTopLeft(kScreenWidth, kScreenHeight, kWhite, &img, &err);
}

// CPU time (user and system) of `cat path > /dev/null`, best of `runs`.
double CatCpuMs(int runs, const std::string& path) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execlp("cat", "cat", path.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    best = std::min(best, (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
                              (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
  }
  return best;
}

// Child: load the theme, import once, print the process's peak memory.
int ChildImport(const std::string& assets, const std::string& picture) {
  Error err;
  auto theme = Theme::Load(assets, &err);
  if (!theme) return std::fprintf(stderr, "%s\n", err.message.c_str()), 2;
  TextOptions options;
  if (!ImportPicture(*theme, 2, picture, options, &err))
    return std::fprintf(stderr, "%s\n", err.message.c_str()), 2;
  std::printf("%ld\n", bench::PeakKb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return ChildImport(argv[2], argv[3]);
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string assets =
      argc > 1 ? argv[1] : (fs::path(__FILE__).parent_path().parent_path() / "assets").string() + "/";
  auto child_peak_kb = [&](const std::string& picture) {
    return bench::ChildPeakKb(self, {"--child", assets, picture});
  };

  Error err;
  auto theme = Theme::Load(assets, &err);
  if (!theme) {
    std::fprintf(stderr, "%s\n", err.message.c_str());
    return 2;
  }
  TextOptions options;
  auto import = [&](const std::string& p) {
    return [&, p] {
      if (ImportPicture(*theme, 2, p, options, &err)) return true;
      std::fprintf(stderr, "%s\n", err.message.c_str());
      return false;
    };
  };

  const fs::path dir = fs::temp_directory_path() / ("sz-bench-import-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string baseline = (dir / "photo.jpg").string();
  const std::string progressive = (dir / "photo-progressive.jpg").string();
  const std::string turned = (dir / "photo-turned.jpg").string();
  const std::string bmp = (dir / "huge.bmp").string();
  const std::string rle = (dir / "huge-rle8.bmp").string();
  std::printf("making inputs in %s ...\n", dir.c_str());
  std::fflush(stdout);
  bench::WriteJpeg(baseline, 8000, 6000, false);
  bench::WriteJpeg(progressive, 8000, 6000, true);
  bench::WriteTurnedCopy(baseline, turned);
  bench::WriteBmp(bmp, 10000, 10000);
  bench::WriteRle8(rle, 10000, 10000);

  bool ok = true;
  // Goals are a largest ratio import / whole, where whole is `whole_name`.
  auto report = [&](const char* name, const std::string& path, double import_ms, double whole_ms,
                    const char* whole_name, double max_ratio, long peak_kb, long max_kb) {
    const double ratio = import_ms / whole_ms;
    const bool pass = ratio <= max_ratio && (max_kb == 0 || (peak_kb > 0 && peak_kb < max_kb));
    ok = ok && pass;
    std::printf("%s (%.1f MB)\n", name, fs::file_size(path) / 1e6);
    if (max_ratio >= 1)
      std::printf("  import %9.3f ms   %s %9.3f ms   ratio %.2f (goal <= %.0f)\n", import_ms,
                  whole_name, whole_ms, ratio, max_ratio);
    else
      std::printf("  import %9.3f ms   %s %9.3f ms   ratio 1/%.0f (goal <= 1/%.0f)\n", import_ms,
                  whole_name, whole_ms, whole_ms / import_ms, 1 / max_ratio);
    std::printf("  (open and decode of the corner alone: %.3f ms)\n", BestMs(5, [&] { return DecodeCorner(path); }));
    if (max_kb) std::printf("  import peak memory %.2f MB (goal < %.0f MB)\n", peak_kb / 1024.0, max_kb / 1024.0);
    std::printf("  %s\n", pass ? "ok" : "MISSED");
  };

  report("8000 x 6000 baseline JPEG", baseline, BestMs(9, import(baseline)),
         BestMs(3, [&] { return FullJpegDecode(baseline); }), "full decode", 1.0 / 25,
         child_peak_kb(baseline), 12 * 1024);
  report("8000 x 6000 progressive JPEG", progressive, BestMs(3, import(progressive)),
         BestMs(3, [&] { return FullJpegDecode(progressive); }), "full decode", 1.0,
         child_peak_kb(progressive), 0);
  std::printf("  (peak memory of the progressive import: %.1f MB, no goal)\n",
              child_peak_kb(progressive) / 1024.0);
  // Its corner lies along the stored picture's left edge: every row is read,
  // but only a strip of columns is decoded and kept.
  report("8000 x 6000 baseline JPEG stored turned (EXIF orientation 6)", turned,
         BestMs(3, import(turned)), BestMs(3, [&] { return FullJpegDecode(turned); }), "full decode",
         1.0, child_peak_kb(turned), 12 * 1024);
  report("10000 x 10000 24-bit BMP", bmp, BestMs(21, import(bmp)),
         BestMs(5, [&] { return StreamRead(bmp); }), "streaming read", 1.0 / 100,
         child_peak_kb(bmp), 8 * 1024);
  report("10000 x 10000 RLE8 BMP, short runs (CPU time)", rle, BestCpuMs(7, import(rle)),
         CatCpuMs(7, rle), "cat", 5.0, child_peak_kb(rle), 8 * 1024);
  std::printf("  (a streaming read in this process: %.3f ms CPU)\n",
              BestCpuMs(7, [&] { return StreamRead(rle); }));

  fs::remove_all(dir);
  return ok ? 0 : 1;
}
