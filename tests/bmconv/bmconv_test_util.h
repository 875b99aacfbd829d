// Helpers shared by the bmconv tests: a scratch folder per test, the golden
// files of tests/data/mbm, and a way to run the converter.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "os/file_util.h"
#include "raster/image.h"
#include "tests/support/test_kit.h"
#include "tools/bmconv/bmconv_cli.h"

namespace sz::test {

namespace fs = std::filesystem;

inline std::string MbmData(const std::string& name) {
  return std::string(SZ_TEST_DATA) + "/mbm/" + name;
}

inline Bytes Load(const std::string& path) {
  Bytes b;
  Error e;
  EXPECT_TRUE(ReadWholeFile(path, &b, &e)) << e.message;
  return b;
}

inline void Store(const std::string& path, const Bytes& b) {
  Error e;
  ASSERT_TRUE(WriteFileAtomic(path, b, &e)) << e.message;
}

// The kit's scratch folder, with the golden inputs at hand.
class ScratchDir : public TempFolder {
 public:
  // Copies golden input files into the folder.
  void Copy(std::initializer_list<const char*> names) const {
    for (const char* n : names) fs::copy_file(MbmData(n), *this / n);
  }
  // Names of the files in the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the converter in-process with `dir` as the current folder.
inline RunResult Bmconv(const std::string& dir, const std::vector<std::string>& args) {
  RunResult r;
  r.code = RunBmconv(args, dir, &r.out, &r.err);
  return r;
}

// The SDK tool's report of a compile: banner, output, sources, last line.
inline std::string CompileReport(const std::string& output, const std::vector<std::string>& names,
                                 const std::string& last) {
  std::string s = "\n\nBMCONV version 110.\nCompiling...\nMultiple bitmap store type: File store\n"
                  "Epoc file: " + output + "\n\n";
  for (std::size_t i = 0; i < names.size(); ++i)
    s += "Bitmap file " + std::to_string(i + 1) + "\t: " + names[i] + "\n";
  return s + last + "\n";
}

// Small deterministic pictures: runs on the left, noise on the right, so
// compressors meet both.
inline Image TestPicture(int width, int height, unsigned seed) {
  Image img = Image::Make(width, height);
  unsigned s = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s = s * 1103515245u + 12345u;
      img.At(x, y) = x < width / 2 ? Rgb(40 * (y % 7), 128, 192 * (y & 1)) : (s >> 8) & kColourMask;
    }
  return img;
}

}  // namespace sz::test
