// Reading PNG files with libpng: every colour type and depth (palette, grey,
// grey with alpha, RGB, RGBA; 1 to 16 bits), interlaced or not. Transparent
// and partly transparent pixels are laid over the window's background, as a
// viewer shows them on white. `reason` receives a bare reason text.
//
// A plain (non-interlaced) file is decoded from the top down and abandoned
// once the window's rows are out. An interlaced one is read pass by pass,
// up to the window's rows of the last pass it needs, keeping only the
// window's columns. Decoded into one band (a corner, a whole picture), its
// passes write straight into the band; decoded into several, it keeps the
// window's even rows until the last pass brings the odd ones, and a window
// whose even rows would take more than 192 MiB is refused: "picture is too
// large to open", as a JPEG beyond its budget.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "os/byte_source.h"
#include "raster/row_bands.h"

namespace sz {

struct PngInfo {
  int width = 0;
  int height = 0;
};

// True for the eight-byte signature every PNG file starts with.
inline bool IsPngSignature(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

// Reads the header chunks and checks the picture's size.
bool ReadPngInfo(const ByteSource& src, PngInfo* info, std::string* reason);

// Decodes the window (see row_bands.h), top-down, into `sink`.
bool DecodePngFrom(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
                   std::string* reason);

}  // namespace sz
