// Writing Windows bitmaps.
#pragma once

#include <string>

#include "host/error.h"
#include "host/file_util.h"
#include "host/image.h"

namespace sz {

// The two details in which writers of 24-bit BMPs differ.
struct Bmp24Layout {
  std::uint8_t row_padding = 0;    // value of the bytes that pad rows to four bytes
  bool record_image_size = true;   // fill in the info header's image size (else 0)
};

// A 24-bit uncompressed bottom-up BMP: 14-byte file header, 40-byte info
// header, rows padded to four bytes, stored blue-green-red. Resolution fields
// are zero. A one-bit image is written as black and white colour pixels.
Bytes EncodeBmp24(const Image& image, const Bmp24Layout& layout = {});

// EncodeBmp24, then written all or nothing over `path`.
bool SaveBmp24(const std::string& path, const Image& image, Error* err);

}  // namespace sz
