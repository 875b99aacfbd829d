// The phone's colours. Its display shows 65,536 colours (5 bits of red, 6 of
// green, 5 of blue), and its graphics library turns every 24-bit pixel into
// 5-6-5 by dropping the low bits, with no dithering; back to 24 bits (for
// display, or to read a screen) each channel repeats its top bits into the
// bits it lacks.
#pragma once

#include <cstdint>

#include "raster/image.h"

namespace sz {

// A 24-bit colour as the phone stores it: rrrrrggg gggbbbbb.
constexpr std::uint16_t ToPhone565(Colour c) {
  return static_cast<std::uint16_t>((RedOf(c) >> 3) << 11 | (GreenOf(c) >> 2) << 5 |
                                    (BlueOf(c) >> 3));
}
// A 5-6-5 colour widened to 24 bits by bit replication.
constexpr Colour FromPhone565(std::uint16_t c) {
  const int r5 = c >> 11, g6 = (c >> 5) & 0x3F, b5 = c & 0x1F;
  return Rgb(r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4, b5 << 3 | b5 >> 2);
}
// What the phone shows for `c`.
constexpr Colour PhoneColour(Colour c) { return FromPhone565(ToPhone565(c)); }

// `in` as the phone shows it, into `out` (same size, colour format; `out`
// may be `in`). A mono image is copied as it is: black and white survive.
void ToPhoneColours(const Image& in, Image* out);

// Error-diffuses the w x h rectangle at (x, y) of `image` into the phone's
// levels (serpentine Floyd-Steinberg, per channel): afterwards every pixel
// there is a fixed point of PhoneColour, and the rectangle's local means stay
// those of the 24-bit picture, so a gradient shows no bands. The error never
// leaves the rectangle. A mono image is left alone.
void DitherToPhoneColours(Image* image, int x, int y, int w, int h);
inline void DitherToPhoneColours(Image* image) {
  DitherToPhoneColours(image, 0, 0, image->width, image->height);
}

}  // namespace sz
