#include "raster/phone_colours.h"

#include <algorithm>
#include <array>
#include <vector>

namespace sz {
namespace {

// Per channel value: PhoneColour, and the phone level nearest to it (the
// dithering's choice; a tie goes to the lower level), for 5- and 6-bit
// channels. Nearest, not truncated: truncation would bias every pixel down,
// and the error would then carry a constant drift to the right and down.
struct Levels {
  std::array<std::uint8_t, 256> five{}, six{}, nearest_five{}, nearest_six{};
  constexpr Levels() {
    for (int v = 0; v < 256; ++v) {
      five[v] = static_cast<std::uint8_t>((v >> 3) << 3 | (v >> 5));
      six[v] = static_cast<std::uint8_t>((v >> 2) << 2 | (v >> 6));
      nearest_five[v] = static_cast<std::uint8_t>(Nearest(v, 5));
      nearest_six[v] = static_cast<std::uint8_t>(Nearest(v, 6));
    }
  }
  // The nearest level is the truncated one or a neighbour.
  static constexpr int Nearest(int v, int bits) {
    const int max = (1 << bits) - 1, q = v >> (8 - bits);
    int best = 0, best_d = 1 << 30;
    for (int k = q > 0 ? q - 1 : 0; k <= (q < max ? q + 1 : max); ++k) {
      const int level = bits == 5 ? (k << 3 | k >> 2) : (k << 2 | k >> 4);
      const int d = level > v ? level - v : v - level;
      if (d < best_d) best = level, best_d = d;
    }
    return best;
  }
};
constexpr Levels kLevels;

// One row of the serpentine pass, in the direction kStep (1: left to right).
// `cur` holds this row's errors and receives the next pixel's share; `next`
// the row below's. Both are in sixteenths, three channels a pixel, with a
// pixel of room each side.
template <int kStep>
void DitherRow(Colour* row, int w, int* cur, int* next) {
  constexpr int s = kStep * 3;
  const std::uint8_t* const nearest[3] = {kLevels.nearest_five.data(), kLevels.nearest_six.data(),
                                          kLevels.nearest_five.data()};
  for (int i = 0; i < w; ++i) {
    const int x = kStep > 0 ? i : w - 1 - i;
    const Colour c = row[x];
    const int value[3] = {RedOf(c), GreenOf(c), BlueOf(c)};
    int* const e = cur + (x + 1) * 3;
    int* const n = next + (x + 1) * 3;
    int out[3];
    for (int ch = 0; ch < 3; ++ch) {
      const int carried = e[ch];
      const int want = std::clamp(value[ch] + (carried + (carried >= 0 ? 8 : -8)) / 16, 0, 255);
      out[ch] = nearest[ch][want];
      const int err = want - out[ch];
      e[ch + s] += err * 7;
      n[ch - s] += err * 3;
      n[ch] += err * 5;
      n[ch + s] += err;
    }
    row[x] = Rgb(out[0], out[1], out[2]);
  }
}

}  // namespace

void ToPhoneColours(const Image& in, Image* out) {
  if (out != &in) *out = in;
  if (in.format != PixelFormat::kColour) return;
  for (int y = 0; y < out->height; ++y) {
    Colour* row = out->Row(y);
    for (int x = 0; x < out->width; ++x) {
      const Colour c = row[x];
      row[x] = Rgb(kLevels.five[RedOf(c)], kLevels.six[GreenOf(c)], kLevels.five[BlueOf(c)]);
    }
  }
}

void DitherToPhoneColours(Image* image, int x0, int y0, int w, int h) {
  if (image->format != PixelFormat::kColour) return;
  // Clipped to the image: a part left of or above it is cut off, not moved in.
  if (x0 < 0) w += x0, x0 = 0;
  if (y0 < 0) h += y0, y0 = 0;
  w = std::min(w, image->width - x0), h = std::min(h, image->height - y0);
  if (w <= 0 || h <= 0) return;
  // Errors in sixteenths, for this row and the next.
  std::vector<int> err(static_cast<std::size_t>(w + 2) * 3 * 2, 0);
  int* cur = err.data();
  int* next = cur + (w + 2) * 3;
  for (int y = 0; y < h; ++y) {
    Colour* row = image->Row(y0 + y) + x0;
    std::fill(next, next + (w + 2) * 3, 0);
    if (y % 2 == 0)
      DitherRow<1>(row, w, cur, next);
    else
      DitherRow<-1>(row, w, cur, next);
    std::swap(cur, next);
  }
}

}  // namespace sz
