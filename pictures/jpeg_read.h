// Reading JPEG files with libjpeg-turbo: baseline and progressive, greyscale,
// YCbCr/RGB and CMYK/YCCK (Adobe's inverted CMYK included).
//
// A single-scan (baseline) file is decoded from the top down and abandoned as
// soon as the rows of the corner are out; columns are cropped only with a
// margin that keeps every pixel of the corner identical to a full decode.
// Multi-scan (progressive) files must be read whole before any row comes out,
// but the output is still cut to the corner. `reason` receives a bare reason
// text; a file that ends early is "file is truncated", never padded.
#pragma once

#include <string>

#include "os/byte_source.h"
#include "raster/image.h"
#include "raster/row_bands.h"

namespace sz {

struct JpegInfo {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;  // several scans: the whole file is read before any row
};

// Reads the markers up to the first scan and checks the picture's size.
bool ReadJpegInfo(const ByteSource& src, JpegInfo* info, std::string* reason);

// Decodes the window (see row_bands.h), top-down, into `sink`. A band the
// sink refuses ends the decode: false, with `reason` untouched. A multi-scan
// file holds the coefficients of every row decoded (of the whole picture
// when all of it is wanted) until the decode ends.
bool DecodeJpegFrom(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
                    std::string* reason);

}  // namespace sz
