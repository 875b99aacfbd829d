#include "pictures/bmp_write.h"

#include <gtest/gtest.h>

namespace sz {
namespace {

// Golden bytes of a 2 x 2 picture: rows bottom-up, padded to four bytes,
// stored blue-green-red.
TEST(BmpWrite, TwoByTwoGolden) {
  Image img = Image::Make(2, 2);
  img.At(0, 0) = Rgb(1, 2, 3);
  img.At(1, 0) = Rgb(4, 5, 6);
  img.At(0, 1) = Rgb(7, 8, 9);
  img.At(1, 1) = Rgb(10, 11, 12);
  const Bytes expected = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
      9, 8, 7, 12, 11, 10, 0, 0,                     // bottom row
      3, 2, 1, 6, 5, 4, 0, 0,                        // top row
  };
  EXPECT_EQ(EncodeBmp24(img), expected);
}

}  // namespace
}  // namespace sz
