#include "pictures/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/row_bands.h"

namespace sz {
namespace {

// One source pixel's share in one result pixel.
struct Tap {
  int source;
  float weight;
};

// For each result index in [first, first + count) along an axis scaled from
// `source` to `scaled` pixels, the source pixels it is made of:
//  - shrinking: the average over the result pixel's footprint (each source
//    pixel weighted by how much of it lies inside), smoothed by [1 2 1] / 4
//    at the source's resolution. The smoothing cancels a pattern that
//    alternates every source pixel whatever the footprint, so the finest
//    patterns turn to their mean instead of beating into stripes;
//  - the same size: the pixel itself;
//  - enlarging: bilinear, between the two nearest source pixels.
// Taps past the edges fold onto the edge pixel. The weights of each result
// index sum to 1.
struct AxisTaps {
  std::vector<Tap> taps;
  std::vector<int> start;  // taps of index i: [start[i], start[i + 1])

  AxisTaps(int source, int scaled, int first, int count) {
    const double step = static_cast<double>(source) / scaled;  // source pixels per result pixel
    start.reserve(static_cast<std::size_t>(count) + 1);
    std::vector<double> weights;  // by source index, from `lo`
    for (int i = first; i < first + count; ++i) {
      start.push_back(static_cast<int>(taps.size()));
      int lo = i;
      weights.assign(1, 1.0);
      if (source > scaled) {
        const double a = i * step, b = (i + 1) * step;
        lo = static_cast<int>(std::floor(a));
        const int hi = static_cast<int>(std::ceil(b)) - 1;
        std::vector<double> box(static_cast<std::size_t>(hi - lo + 1));
        for (int s = lo; s <= hi; ++s)
          box[static_cast<std::size_t>(s - lo)] = std::min<double>(b, s + 1) - std::max<double>(a, s);
        weights.assign(box.size() + 2, 0.0);
        for (std::size_t k = 0; k < box.size(); ++k) {
          weights[k] += box[k] / 4;
          weights[k + 1] += box[k] / 2;
          weights[k + 2] += box[k] / 4;
        }
        --lo;
      } else if (source < scaled) {
        const double centre = (i + 0.5) * step - 0.5;
        lo = static_cast<int>(std::floor(centre));
        const double t = centre - lo;
        weights = {1 - t, t};
      }
      const std::size_t begin = taps.size();
      double sum = 0;
      for (std::size_t k = 0; k < weights.size(); ++k) {
        if (weights[k] <= 0) continue;
        const int at = std::clamp(lo + static_cast<int>(k), 0, source - 1);
        if (taps.size() > begin && taps.back().source == at) {
          taps.back().weight += static_cast<float>(weights[k]);
        } else {
          taps.push_back({at, static_cast<float>(weights[k])});
        }
        sum += weights[k];
      }
      for (std::size_t t = begin; t < taps.size(); ++t) taps[t].weight /= static_cast<float>(sum);
    }
    start.push_back(static_cast<int>(taps.size()));
  }
};

// Takes source rows in any order and adds each into the result rows it
// feeds; the result is complete once every source row has arrived.
class ScalingSink final : public RowSink {
 public:
  ScalingSink(int scaled_width, int scaled_height, ScaledRect region)
      : scaled_width_(scaled_width), scaled_height_(scaled_height), region_(region) {}

  void Begin(int width, int height) override {
    // The size delivered may be smaller than the file's (a reduced JPEG):
    // the filters are made for what arrives.
    if (width <= 0 || height <= 0) return;
    columns_ = AxisTaps(width, scaled_width_, region_.x, region_.width);
    const AxisTaps rows(height, scaled_height_, region_.y, region_.height);
    // Inverted: for each source row, the result rows it feeds.
    feeds_start_.assign(static_cast<std::size_t>(height) + 1, 0);
    for (const Tap& t : rows.taps) ++feeds_start_[static_cast<std::size_t>(t.source) + 1];
    for (std::size_t i = 1; i < feeds_start_.size(); ++i) feeds_start_[i] += feeds_start_[i - 1];
    feeds_.resize(rows.taps.size());
    std::vector<int> fill(feeds_start_.begin(), feeds_start_.end() - 1);
    for (int r = 0; r < region_.height; ++r)
      for (int t = rows.start[r]; t < rows.start[r + 1]; ++t) {
        const Tap& tap = rows.taps[static_cast<std::size_t>(t)];
        feeds_[static_cast<std::size_t>(fill[static_cast<std::size_t>(tap.source)]++)] = {r, tap.weight};
      }
    sums_.assign(static_cast<std::size_t>(region_.width) * region_.height * 3, 0.0f);
    row_.resize(static_cast<std::size_t>(region_.width) * 3);
    // The source columns the taps read.
    first_column_ = width;
    int last_column = -1;
    for (const Tap& t : columns_.taps) {
      first_column_ = std::min(first_column_, t.source);
      last_column = std::max(last_column, t.source);
    }
    unpacked_.resize(static_cast<std::size_t>(std::max(last_column - first_column_ + 1, 0)) * 4);
  }

  bool TakeBand(int first, Image& band) override {
    AddRows(first, band);
    return true;
  }

  void AddRows(int first, const Image& band) {
    for (int r = 0; r < band.height; ++r) {
      const std::size_t y = static_cast<std::size_t>(first + r);
      if (y + 1 >= feeds_start_.size() || feeds_start_[y] == feeds_start_[y + 1]) continue;
      // Each source pixel is turned into numbers once, not once a tap (a
      // shrinking tap set overlaps its neighbours').
      // Four lanes a pixel (the fourth unused) so that a tap is one vector
      // multiply and add.
      const Colour* src = band.Row(r) + first_column_;
      for (std::size_t i = 0; i < unpacked_.size(); i += 4, ++src) {
        unpacked_[i] = static_cast<float>(RedOf(*src));
        unpacked_[i + 1] = static_cast<float>(GreenOf(*src));
        unpacked_[i + 2] = static_cast<float>(BlueOf(*src));
        unpacked_[i + 3] = 0;
      }
      const float* source = unpacked_.data() - static_cast<std::ptrdiff_t>(first_column_) * 4;
      const Tap* taps = columns_.taps.data();
      for (int u = 0; u < region_.width; ++u) {
        float sum[4] = {0, 0, 0, 0};
        for (int t = columns_.start[u]; t < columns_.start[u + 1]; ++t) {
          const float* c = source + static_cast<std::ptrdiff_t>(taps[t].source) * 4;
          const float weight = taps[t].weight;
          for (int k = 0; k < 4; ++k) sum[k] += weight * c[k];
        }
        for (int k = 0; k < 3; ++k) row_[3 * static_cast<std::size_t>(u) + k] = sum[k];
      }
      for (int f = feeds_start_[y]; f < feeds_start_[y + 1]; ++f) {
        const Tap& feed = feeds_[static_cast<std::size_t>(f)];  // source = result row here
        float* sum = sums_.data() + static_cast<std::size_t>(feed.source) * region_.width * 3;
        for (std::size_t i = 0; i < row_.size(); ++i) sum[i] += feed.weight * row_[i];
      }
    }
  }

  Image Result() const {
    Image out = Image::Make(region_.width, region_.height);
    // std::lround, clamped, without a call: truncation and the exact
    // fraction left (v - t is exact for a float and its integer part).
    auto level = [](float v) {
      const float clamped = std::clamp(v, -1.0f, 256.0f);
      int t = static_cast<int>(clamped);
      if (clamped - static_cast<float>(t) >= 0.5f) ++t;
      return std::clamp(t, 0, 255);
    };
    for (int y = 0; y < region_.height; ++y) {
      const float* sum = sums_.data() + static_cast<std::size_t>(y) * region_.width * 3;
      Colour* o = out.Row(y);
      for (int x = 0; x < region_.width; ++x, sum += 3) o[x] = Rgb(level(sum[0]), level(sum[1]), level(sum[2]));
    }
    return out;
  }

 private:
  int scaled_width_, scaled_height_;
  ScaledRect region_;
  AxisTaps columns_{1, 1, 0, 0};
  std::vector<int> feeds_start_;
  std::vector<Tap> feeds_;  // .source holds the result row
  std::vector<float> sums_;  // RGB per result pixel
  std::vector<float> row_;   // one source row, scaled across
  int first_column_ = 0;     // of the source the taps read from
  std::vector<float> unpacked_;  // RGB0 of the source row from first_column_ on
};

ScaledRect Clip(ScaledRect r, int width, int height) {
  const int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
  const int x1 = std::clamp(r.x + std::max(r.width, 0), x0, width);
  const int y1 = std::clamp(r.y + std::max(r.height, 0), y0, height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Source rows go to the sink this many at a time.
constexpr int kBandRows = 64;

}  // namespace

bool DecodeScaled(const PictureFile& file, int scaled_width, int scaled_height, ScaledRect region,
                  Colour background, Image* out, Error* err) {
  region = Clip(region, scaled_width, scaled_height);
  if (region.width == 0 || region.height == 0) {
    *out = Image::Make(region.width, region.height);
    return true;
  }
  ScalingSink sink(scaled_width, scaled_height, region);
  if (!file.DecodeReducedBands(scaled_width, scaled_height, kBandRows, background, sink, err))
    return false;
  *out = sink.Result();
  return true;
}

Image ScaleImage(const Image& source, int scaled_width, int scaled_height, ScaledRect region) {
  region = Clip(region, scaled_width, scaled_height);
  ScalingSink sink(scaled_width, scaled_height, region);
  if (region.width == 0 || region.height == 0 || source.empty())
    return Image::Make(region.width, region.height);
  sink.Begin(source.width, source.height);
  sink.AddRows(0, source);
  return sink.Result();
}

}  // namespace sz
