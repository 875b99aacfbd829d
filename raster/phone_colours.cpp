#include "raster/phone_colours.h"

#include <algorithm>
#include <array>
#include <vector>

namespace sz {
namespace {

// PhoneColour per channel value, for 5- and 6-bit channels.
struct Levels {
  std::array<std::uint8_t, 256> five{}, six{};
  constexpr Levels() {
    for (int v = 0; v < 256; ++v) {
      five[v] = static_cast<std::uint8_t>((v >> 3) << 3 | (v >> 5));
      six[v] = static_cast<std::uint8_t>((v >> 2) << 2 | (v >> 6));
    }
  }
};
constexpr Levels kLevels;

// The phone level nearest to `v` (0..255), for a channel of `bits` bits.
// Truncation would bias every pixel down; the error would then carry a
// constant drift to the right and down.
int NearestLevel(int v, int bits) {
  const int max = (1 << bits) - 1;
  int best = kLevels.five[0], best_d = 1 << 30;
  // The nearest level is the truncated one or the next.
  const int q = v >> (8 - bits);
  for (int k = std::max(0, q - 1); k <= std::min(max, q + 1); ++k) {
    const int level = bits == 5 ? (k << 3 | k >> 2) : (k << 2 | k >> 4);
    const int d = level > v ? level - v : v - level;
    if (d < best_d) best = level, best_d = d;
  }
  return best;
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
  x0 = std::max(0, x0), y0 = std::max(0, y0);
  w = std::min(w, image->width - x0), h = std::min(h, image->height - y0);
  if (w <= 0 || h <= 0) return;
  // Errors in sixteenths, for this row and the next, with a pixel of room
  // each side so the kernel needs no edge tests.
  std::vector<int> err(static_cast<std::size_t>(w + 2) * 3 * 2, 0);
  int* cur = err.data();
  int* next = cur + (w + 2) * 3;
  constexpr int kBits[3] = {5, 6, 5};
  for (int y = 0; y < h; ++y) {
    Colour* row = image->Row(y0 + y) + x0;
    const bool left_to_right = y % 2 == 0;
    const int step = left_to_right ? 1 : -1;
    std::fill(next, next + (w + 2) * 3, 0);
    for (int i = 0; i < w; ++i) {
      const int x = left_to_right ? i : w - 1 - i;
      const Colour c = row[x];
      const int value[3] = {RedOf(c), GreenOf(c), BlueOf(c)};
      int out[3];
      for (int ch = 0; ch < 3; ++ch) {
        const int at = (x + 1) * 3 + ch;
        const int want = std::clamp(value[ch] + (cur[at] + (cur[at] >= 0 ? 8 : -8)) / 16, 0, 255);
        out[ch] = NearestLevel(want, kBits[ch]);
        const int e = want - out[ch];
        cur[at + step * 3] += e * 7;
        next[at - step * 3] += e * 3;
        next[at] += e * 5;
        next[at + step * 3] += e * 1;
      }
      row[x] = Rgb(out[0], out[1], out[2]);
    }
    std::swap(cur, next);
  }
}

}  // namespace sz
