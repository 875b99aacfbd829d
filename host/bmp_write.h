// Writing Windows bitmaps.
#pragma once

#include <string>

#include "host/error.h"
#include "host/file_util.h"
#include "host/image.h"

namespace sz {

// A 24-bit uncompressed bottom-up BMP: 14-byte file header, 40-byte info
// header, rows padded to four bytes, stored blue-green-red. Resolution fields
// are zero. A one-bit image is written as black and white colour pixels.
Bytes EncodeBmp24(const Image& image);

// EncodeBmp24, then written all or nothing over `path`.
bool SaveBmp24(const std::string& path, const Image& image, Error* err);

}  // namespace sz
