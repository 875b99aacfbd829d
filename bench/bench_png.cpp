// How lean and how fast an interlaced PNG decodes, beside a plain one.
//
// Makes its own inputs in a temporary folder: an 8000 x 6000 photo as an
// 8-bit RGB PNG, interlaced (Adam7) and plain, a 59-byte interlaced file
// that claims 8192 x 8192 pixels and holds no image data, and a 13 x 9 PNG
// with 200 zTXt chunks of 7.7 KB that inflate to 7.9 MB each. For each it
// measures, in a fresh child process (this program run again with --child),
// the peak memory of one decode: the screen's corner (176 x 220, as the
// import asks), the whole picture in bands of 64 rows (as saving or scaling
// it does), and the whole picture into one image. Times are CPU time (user
// and system), the best of a few runs in this process.
//
// Goals: the corner of either file, of the 59-byte file and of the text
// chunks' file under 12 MB (the interlaced corner once took the whole
// picture, 4 bytes a pixel: 192 MB here, 256 MiB for the 59-byte file; the
// text chunks were all inflated and kept); the interlaced picture in bands
// under 0.55 x its 4-byte pixels plus 12 MB (it keeps its even rows); the
// interlaced picture into one image under 1.1 x the image plus 12 MB.
//
// Usage: bench_png
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "bench/bench_util.h"
#include "pictures/picture_file.h"
#include "tests/support/png_chunk.h"

namespace fs = std::filesystem;
using namespace sz;
using sz::test::PngChunk;

namespace {

constexpr int kWidth = 8000, kHeight = 6000;
constexpr int kCornerWidth = 176, kCornerHeight = 220, kBandRows = 64;

// `rgb` (w x h, 3 bytes a pixel) as an 8-bit RGB PNG, written a row at a
// time (an interlaced file takes every row once a pass).
void WriteRgbPng(const std::string& path, const std::vector<png_byte>& rgb, int w, int h, bool interlaced) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  const std::size_t row_bytes = static_cast<std::size_t>(w) * 3;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) png_write_row(png, rgb.data() + row_bytes * static_cast<std::size_t>(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// 8192 x 8192, 8-bit RGB, Adam7; an IDAT of a bare zlib header; IEND.
void WriteEmptyHugePng(const std::string& path) {
  const Bytes file = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x08, 0x02, 0x00, 0x00, 0x01, 0x8A,
      0xCF, 0x6D, 0x98, 0x00, 0x00, 0x00, 0x02, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x62, 0xA4,
      0x91, 0x2B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  Error err;
  if (!WriteFileAtomic(path, file, &err)) std::abort();
}

// A 13 x 9 grey PNG whose header is followed by `count` zTXt chunks, each
// 7.9 MB of text deflated (libpng inflates up to 8 MB of one chunk).
void WriteTextBombPng(const std::string& path, int count) {
  const std::string text(7'900'000, 'A');
  Bytes deflated(compressBound(static_cast<uLong>(text.size())));
  uLongf size = static_cast<uLongf>(deflated.size());
  if (compress2(deflated.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                9) != Z_OK)
    std::abort();
  deflated.resize(size);
  Bytes ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};  // keyword, its end, compression method
  ztxt.insert(ztxt.end(), deflated.begin(), deflated.end());
  const Bytes text_chunk = PngChunk("zTXt", ztxt);
  Bytes pixels(9 * 14, 0x80);  // 9 rows: filter byte 0, 13 grey samples
  for (int y = 0; y < 9; ++y) pixels[static_cast<std::size_t>(y) * 14] = 0;
  Bytes idat(compressBound(static_cast<uLong>(pixels.size())));
  uLongf idat_size = static_cast<uLongf>(idat.size());
  if (compress2(idat.data(), &idat_size, pixels.data(), static_cast<uLong>(pixels.size()), 9) != Z_OK) std::abort();
  idat.resize(idat_size);
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Bytes header = PngChunk("IHDR", {0, 0, 0, 13, 0, 0, 0, 9, 8, 0, 0, 0, 0});  // 13 x 9, 8-bit grey
  file.insert(file.end(), header.begin(), header.end());
  for (int i = 0; i < count; ++i) file.insert(file.end(), text_chunk.begin(), text_chunk.end());
  for (const Bytes& c : {PngChunk("IDAT", idat), PngChunk("IEND", {})}) file.insert(file.end(), c.begin(), c.end());
  Error err;
  if (!WriteFileAtomic(path, file, &err)) std::abort();
}

class Discard final : public RowSink {
  bool TakeBand(int, Image&) override { return true; }
};

// One decode of `path`: "corner", "bands" or "whole". A decode that fails
// counts too (the 59-byte file has no pixels): what matters is its cost.
bool Decode(const std::string& how, const std::string& path, bool must_succeed) {
  Error err;
  auto pic = PictureFile::Open(path, &err);
  bool ok = false;
  if (pic) {
    Image img;
    Discard discard;
    if (how == "corner") ok = pic->DecodeTopLeft(kCornerWidth, kCornerHeight, kWhite, &img, &err);
    else if (how == "bands") ok = pic->DecodeBands(kBandRows, kWhite, discard, &err);
    else ok = pic->DecodeAll(kWhite, &img, &err);
  }
  if (!ok && must_succeed) std::fprintf(stderr, "%s\n", err.message.c_str());
  return ok || !must_succeed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
    if (!Decode(argv[2], argv[3], std::strcmp(argv[4], "1") == 0)) return 2;
    std::printf("%ld\n", bench::PeakKb());
    return 0;
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  const fs::path dir = fs::temp_directory_path() / ("sz-bench-png-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string interlaced = (dir / "photo-interlaced.png").string();
  const std::string plain = (dir / "photo.png").string();
  const std::string empty = (dir / "empty-8192.png").string();
  const std::string text = (dir / "text-chunks.png").string();
  std::printf("making inputs in %s ...\n", dir.c_str());
  std::fflush(stdout);
  {
    std::vector<png_byte> photo(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      bench::PhotoRow(y, kWidth, kHeight, 3, photo.data() + static_cast<std::size_t>(kWidth) * 3 * y);
    WriteRgbPng(interlaced, photo, kWidth, kHeight, true);
    WriteRgbPng(plain, photo, kWidth, kHeight, false);
  }
  WriteEmptyHugePng(empty);
  WriteTextBombPng(text, 200);

  const double pixels_mb = 4.0 * kWidth * kHeight / (1024 * 1024);
  bool all_ok = true;
  auto row = [&](const char* name, const std::string& how, const std::string& path, bool must_succeed,
                 double goal_mb, int runs) {
    const long kb = bench::ChildPeakKb(self, {"--child", how, path, must_succeed ? "1" : "0"});
    const double ms = bench::BestCpuMs(runs, [&] { return Decode(how, path, must_succeed); });
    const bool ok = kb > 0 && kb / 1024.0 < goal_mb;
    all_ok = all_ok && ok;
    std::printf("  %-34s peak %8.1f MB (goal < %6.1f MB)  %9.1f ms CPU  %s\n", name, kb / 1024.0, goal_mb, ms,
                ok ? "ok" : "MISSED");
  };
  std::printf("8000 x 6000 RGB PNG, interlaced (%.1f MB); its pixels take %.0f MB\n",
              fs::file_size(interlaced) / 1e6, pixels_mb);
  row("corner 176 x 220", "corner", interlaced, true, 12, 5);
  row("whole, in bands of 64 rows", "bands", interlaced, true, 0.55 * pixels_mb + 12, 3);
  row("whole, into one image", "whole", interlaced, true, 1.1 * pixels_mb + 12, 3);
  std::printf("the same, plain (%.1f MB)\n", fs::file_size(plain) / 1e6);
  row("corner 176 x 220", "corner", plain, true, 12, 5);
  row("whole, in bands of 64 rows", "bands", plain, true, 12, 3);
  row("whole, into one image", "whole", plain, true, 1.1 * pixels_mb + 12, 3);
  std::printf("59 bytes claiming 8192 x 8192, interlaced, no image data\n");
  row("corner 176 x 220 (fails: no data)", "corner", empty, false, 12, 5);
  std::printf("13 x 9 PNG with 200 zTXt chunks (%.1f MB) of 7.9 MB of text each\n", fs::file_size(text) / 1e6);
  row("whole", "whole", text, true, 12, 3);

  fs::remove_all(dir);
  return all_ok ? 0 : 1;
}
