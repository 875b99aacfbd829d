// Reading GIF files with giflib: the first frame only, as a still picture.
//
// The picture has the logical screen's size (widened to take in a first
// frame that reaches beyond it). Pixels the frame leaves out, and its
// transparent pixels, get the caller's background colour. A non-interlaced
// frame is read only down to the last row of the corner; an interlaced one
// until every row of the corner has come. `reason` receives a bare reason.
#pragma once

#include <string>

#include "os/byte_source.h"
#include "raster/image.h"
#include "raster/row_bands.h"

namespace sz {

struct GifInfo {
  int width = 0;  // picture (logical screen, see above)
  int height = 0;
  int frame_left = 0, frame_top = 0, frame_width = 0, frame_height = 0;
  bool interlaced = false;
  int transparent_index = -1;  // -1: none
};

// Reads up to the first frame's descriptor and checks the picture's size.
bool ReadGifInfo(const ByteSource& src, GifInfo* info, std::string* reason);

// Decodes the window (see row_bands.h) into `sink`: top-down, or for an
// interlaced frame in its four passes (bands of one row, unless the window
// is one band). A band the sink refuses ends the decode: false, with
// `reason` untouched.
bool DecodeGifFrom(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
                   std::string* reason);

}  // namespace sz
