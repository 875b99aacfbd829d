// Pieces the picture benchmarks share: huge input files written row by row
// (never held whole), timers, a streaming read as the floor for reading a
// file, and the peak memory of a child process.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "os/file_util.h"
#include "os/le.h"

namespace sz::bench {

// A photo-like row: broad gradients, soft waves and some grain, so a JPEG
// compresses like a camera picture (a few bits per pixel). RGB order.
inline void PhotoRow(int y, int w, int h, std::uint32_t seed, std::uint8_t* rgb) {
  std::minstd_rand rng(seed + static_cast<std::uint32_t>(y) * 7919u);
  for (int x = 0; x < w; ++x) {
    const double wave = 40 * std::sin(x * 0.013 + y * 0.004) + 25 * std::cos(y * 0.021 - x * 0.007);
    const int grain = static_cast<int>(rng() % 17) - 8;
    rgb[x * 3] = static_cast<std::uint8_t>(std::clamp(int(60 + 150.0 * x / w + wave) + grain, 0, 255));
    rgb[x * 3 + 1] = static_cast<std::uint8_t>(std::clamp(int(190 - 120.0 * y / h + wave / 2) + grain, 0, 255));
    rgb[x * 3 + 2] = static_cast<std::uint8_t>(std::clamp(int(120 + wave) - grain, 0, 255));
  }
}

inline void WriteJpeg(const std::string& path, int w, int h, bool progressive) {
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

// File and info headers of a bottom-up BMP (40-byte info header).
inline Bytes BmpHeaders(int w, int h, int bpp, std::uint32_t compression, std::uint32_t pixel_bytes,
                        int palette_entries) {
  const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(palette_entries);
  Bytes head;
  LeWriter hw(&head);
  hw.U8('B'), hw.U8('M');
  hw.U32(offset + pixel_bytes), hw.U32(0), hw.U32(offset);
  hw.U32(40), hw.U32(static_cast<std::uint32_t>(w)), hw.U32(static_cast<std::uint32_t>(h));
  hw.U16(1), hw.U16(static_cast<std::uint16_t>(bpp)), hw.U32(compression), hw.U32(pixel_bytes);
  hw.U32(0), hw.U32(0), hw.U32(static_cast<std::uint32_t>(palette_entries)), hw.U32(0);
  return head;
}

// 24-bit bottom-up BMP of photo rows.
inline void WriteBmp(const std::string& path, int w, int h) {
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  const Bytes head = BmpHeaders(w, h, 24, 0, row_bytes * static_cast<std::uint32_t>(h), 0);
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

// RLE8 bottom-up BMP of short runs: runs of 1 to 4 pixels, now and then an
// absolute run of 3 to 12 literal pixels (the costly case for a reader, a
// command every two or three pixels).
inline void WriteRle8(const std::string& path, int w, int h) {
  std::ofstream f(path, std::ios::binary);
  f.write(std::string(54 + 256 * 4, '\0').data(), 54 + 256 * 4);  // headers come last
  std::minstd_rand rng(5);
  std::uint64_t pixel_bytes = 0;
  std::vector<std::uint8_t> row;
  for (int y = 0; y < h; ++y) {
    row.clear();
    for (int x = 0; x < w;) {
      const int left = w - x;
      if (rng() % 5 == 0 && left >= 3) {
        const int n = std::min(left, 3 + static_cast<int>(rng() % 10));
        row.push_back(0), row.push_back(static_cast<std::uint8_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(static_cast<std::uint8_t>(rng()));
        if (n & 1) row.push_back(0);
        x += n;
      } else {
        const int n = std::min(left, 1 + static_cast<int>(rng() % 4));
        row.push_back(static_cast<std::uint8_t>(n)), row.push_back(static_cast<std::uint8_t>(rng()));
        x += n;
      }
    }
    row.push_back(0), row.push_back(y == h - 1 ? 1 : 0);  // end of line, or of the bitmap
    f.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    pixel_bytes += row.size();
  }
  Bytes head = BmpHeaders(w, h, 8, 1, static_cast<std::uint32_t>(pixel_bytes), 256);
  LeWriter pw(&head);
  for (int i = 0; i < 256; ++i) pw.U8(static_cast<std::uint8_t>(i)), pw.U8(static_cast<std::uint8_t>(255 - i)), pw.U8(static_cast<std::uint8_t>(i * 7)), pw.U8(0);
  f.seekp(0);
  f.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
}

// A copy of the JPEG `from` with an EXIF block saying it is stored turned
// (orientation 6: shown turned 90 degrees clockwise).
inline void WriteTurnedCopy(const std::string& from, const std::string& to) {
  Bytes jpeg;
  Error err;
  if (!ReadWholeFile(from, &jpeg, &err)) std::abort();
  const Bytes app1 = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,  // APP1, 34 bytes
                      'M', 'M', 0, 42, 0, 0, 0, 8,                // big-endian TIFF, IFD0 at 8
                      0, 1,                                       // one entry:
                      0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0,   // orientation 6
                      0, 0, 0, 0};
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  if (!WriteFileAtomic(to, jpeg, &err)) std::abort();
}

// Decodes every row of the picture whose source `d` was given, in `space`,
// shrunk to 1/scale_denom, into one reused row; then destroys `d`.
inline void DecodeEveryRow(jpeg_decompress_struct& d, J_COLOR_SPACE space, unsigned scale_denom) {
  jpeg_read_header(&d, TRUE);
  d.out_color_space = space;
  d.scale_num = 1;
  d.scale_denom = scale_denom;
  jpeg_start_decompress(&d);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(d.output_width) * d.output_components);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

// libjpeg-turbo on its own: every row of the whole picture, in `space`, as
// any viewer decodes it (`djpeg`), shrunk by its DCT scaling to 1/scale_denom
// (1, 2, 4 or 8) as `djpeg -scale 1/8` does. The reference the picture layer
// is held against.
inline bool FullJpegDecode(const std::string& path, J_COLOR_SPACE space = JCS_RGB,
                           unsigned scale_denom = 1) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  DecodeEveryRow(d, space, scale_denom);
  std::fclose(f);
  return true;
}

// The least a decode of the JPEG at `path` shrunk to 1/scale_denom can cost:
// the file read whole in one go, then libjpeg-turbo's DCT-scaled decode of
// it from memory, every row into one reused RGB row. (libjpeg's own file
// reader, which FullJpegDecode and `djpeg` use, hands the decoder 4 KB at a
// time, which keeps its Huffman decoder off its fast path more often.)
inline bool JpegDecodeFromMemory(const std::string& path, unsigned scale_denom) {
  Bytes data;
  if (!ReadWholeFile(path, &data, nullptr)) return false;
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
  DecodeEveryRow(d, JCS_RGB, scale_denom);
  return true;
}

// Every byte of the file through one reused buffer, as `cat` reads it: the
// least any reader of the whole file must do.
inline bool StreamRead(const std::string& path) {
  static std::vector<char> buffer(256 * 1024);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n;
  volatile char sink = 0;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) sink = buffer[static_cast<std::size_t>(n) - 1];
  (void)sink;
  close(fd);
  return n == 0;
}

inline double CpuMsNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Best of `runs`, in milliseconds: wall-clock time, or the process's CPU
// time (user and system).
inline double Best(int runs, bool cpu, const std::function<bool()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuMsNow();
    if (!f()) {
      std::fprintf(stderr, "run failed\n");
      std::exit(1);
    }
    const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
    best = std::min(best, cpu ? CpuMsNow() - c0 : d.count());
  }
  return best;
}
inline double BestMs(int runs, const std::function<bool()>& f) { return Best(runs, false, f); }

// The process's CPU time of one run of `f`, in milliseconds.
inline double CpuMsOf(const std::function<bool()>& f) {
  const double c0 = CpuMsNow();
  if (!f()) {
    std::fprintf(stderr, "run failed\n");
    std::exit(1);
  }
  return CpuMsNow() - c0;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
inline double BestCpuMs(int runs, const std::function<bool()>& f) { return Best(runs, true, f); }

inline long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Runs `self` with `args` in a fresh process, which prints its peak memory
// (PeakKb) and nothing else on success; returns that figure, or -1.
// Starts `self` with `args` in a fresh process whose standard output is the
// pipe returned in *out (to read, then close); the child's pid, or -1.
inline pid_t StartChild(const std::string& self, const std::vector<std::string>& args, int* out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(self.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  *out = fds[0];
  return pid;
}

inline long ChildPeakKb(const std::string& self, const std::vector<std::string>& args) {
  int out = -1;
  const pid_t pid = StartChild(self, args, &out);
  if (pid < 0) return -1;
  char buf[64] = {};
  const ssize_t n = read(out, buf, sizeof buf - 1);
  close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atol(buf);
}

}  // namespace sz::bench
