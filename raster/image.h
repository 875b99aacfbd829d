// The one pixel buffer of the project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sz {

// A colour laid out as the platform passes it: 0x00BBGGRR. The top byte is
// always zero.
using Colour = std::uint32_t;

constexpr Colour Rgb(int r, int g, int b) {
  return static_cast<Colour>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}
constexpr int RedOf(Colour c) { return c & 0xFF; }
constexpr int GreenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(Colour c) { return (c >> 16) & 0xFF; }

constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kColourMask = 0xFFFFFF;

enum class PixelFormat {
  kColour,  // 24-bit colour, one Colour per pixel
  kMono,    // one bit per pixel: every pixel is kBlack (bit 0) or kWhite (bit 1)
};

struct Image {
  int width = 0;
  int height = 0;
  int stride = 0;  // distance between rows, in pixels (>= width)
  PixelFormat format = PixelFormat::kColour;
  // Rows run top-down: pixel (x, y) is pixels[y * stride + x].
  std::vector<Colour> pixels;

  static Image Make(int width, int height, Colour fill = kWhite,
                    PixelFormat format = PixelFormat::kColour);

  Colour At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }
  Colour& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * stride + x]; }
  Colour* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
  const Colour* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
  bool empty() const { return width <= 0 || height <= 0; }
};

// Pixels of both images compared over their common format and size; false
// when sizes differ.
bool SamePixels(const Image& a, const Image& b);

}  // namespace sz
