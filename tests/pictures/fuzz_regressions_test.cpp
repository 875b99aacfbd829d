// Inputs the picture fuzzer found faults with, kept after the fix (the files
// are in tests/data/fuzz-regressions/pictures/): each must be refused
// cleanly, in the words the fix chose.
#include <gtest/gtest.h>

#include <string>

#include "os/byte_source.h"
#include "pictures/picture_file.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

const std::string kRegressions = std::string(SZ_TEST_DATA) + "/fuzz-regressions/pictures/";

// A 600-byte progressive JPEG whose frame claims 65500 x 16384 pixels: a
// whole decode made libjpeg allocate gigabytes of coefficients, and markers
// in front of the frame hid the size from our own check. Now a whole or
// reduced decode is refused before libjpeg allocates for it. (Its corner
// decodes without that: picture_file_test.cpp.)
TEST(PictureFuzzRegressions, HugeProgressiveJpegsAreRefused) {
  struct Case {
    const char* file;
    int comment_segments;  // empty comment segments put in front of the frame
  };
  const Case cases[] = {
      {"huge_progressive.jpg", 0},
      {"huge_progressive_after_markers.jpg", 0},     // TEM, RST0 and RST7
      {"huge_progressive_after_stray_bytes.jpg", 0}, // fill bytes, a stuffed zero, stray bytes
      {"huge_progressive.jpg", 12000},               // more segments than the walk once took
  };
  class Discard final : public RowSink {
    bool TakeBand(int, Image&) override { return true; }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " behind " + std::to_string(c.comment_segments) + " comments");
    Bytes file = test::ReadBytes(kRegressions + c.file);
    ASSERT_GT(file.size(), 2u);
    for (int i = 0; i < c.comment_segments; ++i) file.insert(file.begin() + 2, {0xFF, 0xFE, 0, 2});
    Error err;
    auto pic = PictureFile::Open(std::make_unique<MemoryByteSource>(file.data(), file.size()), "x", &err);
    ASSERT_TRUE(pic) << err.message;
    EXPECT_EQ(pic->width(), 65500);
    EXPECT_EQ(pic->height(), 16384);
    Image img;
    const std::string refusal = "Couldn't read 'x': picture is too large to open (65500 x 16384 pixels)";
    err = Error{};
    EXPECT_FALSE(pic->DecodeAll(kWhite, &img, &err));
    EXPECT_EQ(err.message, refusal);
    EXPECT_EQ(err.code, ErrorCode::kTooLarge);
    Discard discard;
    err = Error{};
    EXPECT_FALSE(pic->DecodeReducedBands(176, 220, 16, kWhite, discard, &err));
    EXPECT_EQ(err.message, refusal);
    EXPECT_EQ(err.code, ErrorCode::kTooLarge);
  }
}

}  // namespace
}  // namespace sz
