/*
 * Tiles a decoding window into fixed bands and passes each to a sink as the decoder leaves it. A
 * row outside the current band sends Row() to Enter(), which delivers the old band through
 * HandOn() and opens the next with Start(). Reset() comes first; Finish() comes last, since it
 * delivers the band still open and those never visited.
 */
#include "raster/row_bands.h"

#include <algorithm>
#include <cassert>

namespace sz {

void ImageSink::Begin(int width, int height) {
  // An empty window gets no band: its size is all there is to it.
  if (width <= 0 || height <= 0) *out_ = Image::Make(std::max(width, 0), std::max(height, 0));
}

bool ImageSink::TakeBand(int first, Image& band) {
  assert(first == 0);  // one band: the whole window
  (void)first;
  *out_ = std::move(band);
  return true;
}

void RowBands::Reset(RowSink* sink, int width, int height, const DecodeWindow& window,
                     bool writes_whole_rows) {
  sink_ = sink;
  width_ = std::max(width, 0);
  height_ = width_ > 0 ? std::max(height, 0) : 0;
  // At least 1 even for an empty window, since band numbers are found by dividing by it.
  rows_ = std::max(1, window.band_rows > 0 ? std::min(window.band_rows, height_) : height_);
  background_ = window.background;
  fill_ = !writes_whole_rows;
  band_ = Image{};
  first_ = 0;
  refused_ = false;
  // Rounds up: 10 rows in bands of 4 give (10 + 3) / 4 = 3 bands, the last with 2 rows.
  handed_on_.assign(static_cast<std::size_t>((height_ + rows_ - 1) / rows_), false);
  sink_->Begin(std::max(width, 0), std::max(height, 0));
}

Colour* RowBands::Enter(int y) {
  assert(y >= 0 && y < height_ && !handed_on_[static_cast<std::size_t>(y / rows_)]);
  if (refused_ || !HandOn()) return nullptr;
  Start(y / rows_, fill_);
  return band_.Row(y - first_);
}

bool RowBands::HandOn() {
  if (band_.height == 0) return true;
  handed_on_[static_cast<std::size_t>(first_ / rows_)] = true;
  if (!sink_->TakeBand(first_, band_)) {
    refused_ = true;
    return false;
  }
  band_.height = 0;  // the pixels' room is kept for the next band
  return true;
}

void RowBands::Start(int band, bool fill) {
  first_ = band * rows_;
  band_.width = band_.stride = width_;
  band_.height = std::min(rows_, height_ - first_);
  band_.format = PixelFormat::kColour;
  const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(band_.height);
  if (fill) band_.pixels.assign(size, background_);
  else band_.pixels.resize(size);
}

bool RowBands::Finish() {
  if (refused_ || !HandOn()) return false;
  for (std::size_t b = 0; b < handed_on_.size(); ++b) {
    if (handed_on_[b]) continue;
    // Filled even when the decoder writes whole rows: nothing was drawn here, and resize could
    // keep an earlier band's pixels.
    Start(static_cast<int>(b), true);
    if (!HandOn()) return false;
  }
  return true;
}

}  // namespace sz
