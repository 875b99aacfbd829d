// How fast and how lean the picture import is on huge files.
//
// Makes its own inputs in a temporary folder: an 8000 x 6000 baseline JPEG,
// the same picture as a progressive JPEG, and a 100-megapixel 24-bit BMP.
// For each it times the import (ImportPicture into a theme loaded from the
// assets) against reading the whole picture (a full libjpeg-turbo decode, or
// reading every byte of the BMP), side by side, and measures the import's
// peak memory in a fresh child process (this program run again with
// --child), so nothing of the parent counts.
//
// Goals: baseline JPEG import <= 1/25 of a full decode and under 12 MB;
// BMP import <= 1/100 of reading the file and under 8 MB; progressive JPEG
// import never slower than a full decode.
//
// Usage: bench_import [asset folder]   (default: the assets beside the source)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "editor/commands.h"
#include "editor/theme.h"
#include "host/file_util.h"
#include "host/le.h"
#include "host/picture_file.h"

namespace fs = std::filesystem;
using namespace sz;

namespace {

// A photo-like picture: broad gradients, soft waves and some grain, so the
// JPEG compresses like a camera picture (a few bits per pixel).
void PhotoRow(int y, int w, int h, std::uint32_t seed, std::uint8_t* rgb) {
  std::minstd_rand rng(seed + static_cast<std::uint32_t>(y) * 7919u);
  for (int x = 0; x < w; ++x) {
    const double wave = 40 * std::sin(x * 0.013 + y * 0.004) + 25 * std::cos(y * 0.021 - x * 0.007);
    const int grain = static_cast<int>(rng() % 17) - 8;
    rgb[x * 3] = static_cast<std::uint8_t>(std::clamp(int(60 + 150.0 * x / w + wave) + grain, 0, 255));
    rgb[x * 3 + 1] = static_cast<std::uint8_t>(std::clamp(int(190 - 120.0 * y / h + wave / 2) + grain, 0, 255));
    rgb[x * 3 + 2] = static_cast<std::uint8_t>(std::clamp(int(120 + wave) - grain, 0, 255));
  }
}

void WriteJpeg(const std::string& path, int w, int h, bool progressive) {
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    PhotoRow(y, w, h, 1, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// 24-bit bottom-up BMP written row by row (never held whole).
void WriteBmp(const std::string& path, int w, int h) {
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  Bytes head;
  LeWriter hw(&head);
  hw.U8('B'), hw.U8('M');
  hw.U32(54 + row_bytes * static_cast<std::uint32_t>(h)), hw.U32(0), hw.U32(54);
  hw.U32(40), hw.U32(static_cast<std::uint32_t>(w)), hw.U32(static_cast<std::uint32_t>(h));
  hw.U16(1), hw.U16(24), hw.U32(0), hw.U32(row_bytes * static_cast<std::uint32_t>(h));
  hw.U32(0), hw.U32(0), hw.U32(0), hw.U32(0);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * 3), row(row_bytes, 0);
  for (int y = h - 1; y >= 0; --y) {
    PhotoRow(y, w, h, 2, rgb.data());
    for (int x = 0; x < w; ++x)
      row[x * 3] = rgb[x * 3 + 2], row[x * 3 + 1] = rgb[x * 3 + 1], row[x * 3 + 2] = rgb[x * 3];
    f.write(reinterpret_cast<const char*>(row.data()), row_bytes);
  }
}

// Every row through libjpeg-turbo with its defaults, as any viewer would.
bool FullJpegDecode(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(d.output_width) * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return true;
}

// Every byte of the file into one buffer of its size: the least any reader
// of the whole picture must do.
bool ReadWhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const auto size = static_cast<std::size_t>(fs::file_size(path));
  std::unique_ptr<char[]> buf(new char[size]);
  for (std::size_t at = 0; at < size;) {
    const std::size_t n = std::min<std::size_t>(size - at, 1 << 20);
    if (!f.read(buf.get() + at, static_cast<std::streamsize>(n))) return false;
    at += n;
  }
  volatile char sink = buf[size - 1];  // keep the reads
  (void)sink;
  return true;
}

// The picture layer alone: open and decode the corner the import shows.
bool DecodeCorner(const std::string& path) {
  Error err;
  auto pic = PictureFile::Open(path, &err);
  Image img;
  return pic && pic->DecodeTopLeft(kScreenWidth, kScreenHeight, kWhite, &img, &err);
}

// Best of `runs` wall-clock times, in milliseconds.
double BestMs(int runs, const std::function<bool()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!f()) {
      std::fprintf(stderr, "run failed\n");
      std::exit(1);
    }
    const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
    best = std::min(best, d.count());
  }
  return best;
}

long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Child: load the theme, import once, print the process's peak memory.
int ChildImport(const std::string& assets, const std::string& picture) {
  Error err;
  auto theme = Theme::Load(assets, &err);
  if (!theme) return std::fprintf(stderr, "%s\n", err.message.c_str()), 2;
  TextOptions options;
  if (!ImportPicture(*theme, 2, picture, options, &err))
    return std::fprintf(stderr, "%s\n", err.message.c_str()), 2;
  std::printf("%ld\n", PeakKb());
  return 0;
}

// Runs this program as a child importing `picture`; returns its peak in KiB.
long ChildPeakKb(const std::string& self, const std::string& assets, const std::string& picture) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(self.c_str(), self.c_str(), "--child", assets.c_str(), picture.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buf[64] = {};
  const ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atol(buf);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return ChildImport(argv[2], argv[3]);
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string assets =
      argc > 1 ? argv[1] : (fs::path(__FILE__).parent_path().parent_path() / "assets").string() + "/";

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
  const std::string bmp = (dir / "huge.bmp").string();
  std::printf("making inputs in %s ...\n", dir.c_str());
  std::fflush(stdout);
  WriteJpeg(baseline, 8000, 6000, false);
  WriteJpeg(progressive, 8000, 6000, true);
  WriteBmp(bmp, 10000, 10000);

  bool ok = true;
  auto report = [&](const char* name, const std::string& path, double import_ms, double whole_ms,
                    const char* whole_name, double max_ratio, long peak_kb, long max_kb) {
    const double ratio = import_ms / whole_ms;
    const bool pass = ratio <= max_ratio && (max_kb == 0 || (peak_kb > 0 && peak_kb < max_kb));
    ok = ok && pass;
    std::printf("%s (%.1f MB)\n", name, fs::file_size(path) / 1e6);
    std::printf("  import %9.3f ms   %s %9.3f ms   ratio 1/%.0f (goal <= 1/%.0f)\n", import_ms,
                whole_name, whole_ms, whole_ms / import_ms, 1 / max_ratio);
    std::printf("  (open and decode of the corner alone: %.3f ms)\n", BestMs(5, [&] { return DecodeCorner(path); }));
    if (max_kb) std::printf("  import peak memory %.2f MB (goal < %.0f MB)\n", peak_kb / 1024.0, max_kb / 1024.0);
    std::printf("  %s\n", pass ? "ok" : "MISSED");
  };

  report("8000 x 6000 baseline JPEG", baseline, BestMs(9, import(baseline)),
         BestMs(3, [&] { return FullJpegDecode(baseline); }), "full decode", 1.0 / 25,
         ChildPeakKb(self, assets, baseline), 12 * 1024);
  report("8000 x 6000 progressive JPEG", progressive, BestMs(3, import(progressive)),
         BestMs(3, [&] { return FullJpegDecode(progressive); }), "full decode", 1.0,
         ChildPeakKb(self, assets, progressive), 0);
  std::printf("  (peak memory of the progressive import: %.1f MB, no goal)\n",
              ChildPeakKb(self, assets, progressive) / 1024.0);
  report("10000 x 10000 24-bit BMP", bmp, BestMs(21, import(bmp)),
         BestMs(3, [&] { return ReadWhole(bmp); }), "read whole file", 1.0 / 100,
         ChildPeakKb(self, assets, bmp), 8 * 1024);

  fs::remove_all(dir);
  return ok ? 0 : 1;
}
