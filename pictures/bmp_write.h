// Writing Windows bitmaps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "os/error.h"
#include "os/file_util.h"
#include "raster/image.h"
#include "raster/row_bands.h"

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

// The same file in pieces, for a picture too large to hold whole: the
// headers of a width x height picture, and the stored bytes of a band of
// consecutive rows, appended as the file holds them (the band's bottom row
// first). Those bytes belong at Bmp24RowOffset(width, height, y) with y the
// band's bottom row.
Bytes EncodeBmp24Headers(int width, int height, const Bmp24Layout& layout = {});
void AppendBmp24Rows(const Image& band, const Bmp24Layout& layout, Bytes* out);
std::uint64_t Bmp24RowOffset(int width, int height, int y);

// EncodeBmp24, then written all or nothing over `path`.
bool SaveBmp24(const std::string& path, const Image& image, Error* err);

// Hands the rows of a picture to a sink in bands of at most `band_rows` rows
// (PictureFile::DecodeBands, for one). False on failure with *err filled,
// or with *err untouched when the sink refused a band.
using BandSource = std::function<bool(int band_rows, RowSink& sink, Error* err)>;

// The bytes EncodeBmp24 gives for the width x height picture that `rows`
// produces, written over `path` all or nothing (AtomicFile, verb "save"),
// a band of rows at a time: memory stays at a few megabytes, whatever the
// picture's size. Bands may come in any order.
bool SaveBmp24Bands(const std::string& path, int width, int height, const BandSource& rows,
                    Error* err);

}  // namespace sz
