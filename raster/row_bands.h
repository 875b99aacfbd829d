// Pictures decoded a band of rows at a time.
//
// A decoder asked for a window (the picture's top-left corner, or all of it)
// hands its rows to a RowSink in bands of consecutive rows, so a caller that
// streams the rows on (the BMP writer) never holds more than a band, however
// large the picture. Every row of the window arrives exactly once, but in
// the order the file yields rows most cheaply: a bottom-up BMP from its
// bottom row, an interlaced GIF in its four passes.
#pragma once

#include <vector>

#include "raster/image.h"

namespace sz {

// What a decoder is asked for.
struct DecodeWindow {
  int max_width = 0;  // the top-left max_width x max_height, clamped to the picture
  int max_height = 0;
  Colour background = kBlack;  // pixels the file leaves undrawn or transparent
  int band_rows = 0;           // rows per band at most; 0: the whole window in one band
  // A decoder that can shrink the picture by its own means (a JPEG's DCT
  // scaling) may deliver it reduced, but never below this size; 0: full
  // size. The window then counts in the reduced picture's pixels.
  int min_width = 0;
  int min_height = 0;
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // The window's size, before any band (no band follows when it is empty).
  virtual void Begin(int /*width*/, int /*height*/) {}
  // Rows first .. first + band.height - 1 of the window, band.width wide.
  // The sink may move the band's pixels out. False stops the decoder, which
  // then fails; the sink keeps its own reason.
  virtual bool TakeBand(int first, Image& band) = 0;
};

// The sink of a decode into one image: the window arrives as one band and
// is moved into *out.
class ImageSink final : public RowSink {
 public:
  explicit ImageSink(Image* out) : out_(out) {}
  void Begin(int width, int height) override;
  bool TakeBand(int first, Image& band) override;

 private:
  Image* out_;
};

// The decoders' side: gathers the rows a decoder writes into the bands of a
// fixed tiling of the window (rows [0, n), [n, 2n), ...) and hands a band
// to the sink when the decoder moves to a row outside it; Finish() hands on
// the current band and every band never visited. Rows are filled with the
// background first, unless the decoder writes every pixel of every row it
// visits. A decoder must never come back to a band it has left: it visits
// rows in one direction (skipping is fine), or asks for bands of one row.
class RowBands {
 public:
  RowBands() = default;
  RowBands(RowSink* sink, int width, int height, const DecodeWindow& window,
           bool writes_whole_rows = false) {
    Reset(sink, width, height, window, writes_whole_rows);
  }
  // Starts a window of width x height (already clamped to the picture) in
  // bands of window.band_rows, and tells the sink its size.
  void Reset(RowSink* sink, int width, int height, const DecodeWindow& window,
             bool writes_whole_rows = false);

  int width() const { return width_; }
  int height() const { return height_; }
  // Row y (0 <= y < height) to write; null once the sink refused a band.
  Colour* Row(int y) {
    if (y >= first_ && y < first_ + band_.height) return band_.Row(y - first_);
    return Enter(y);
  }
  bool Finish();
  bool refused() const { return refused_; }

 private:
  Colour* Enter(int y);
  bool HandOn();  // the current band to the sink
  void Start(int band, bool fill);

  RowSink* sink_ = nullptr;
  int width_ = 0, height_ = 0, rows_ = 1;
  Colour background_ = kBlack;
  bool fill_ = true;  // rows the decoder visits need the background first
  Image band_;     // the current band; height 0 when there is none
  int first_ = 0;  // its first row in the window
  std::vector<bool> handed_on_;
  bool refused_ = false;
};

}  // namespace sz
