// Raster copy between drawing contexts, in place of the platform's GDI.
//
// A drawing context (HDC) draws into one image: a picture surface's drawn
// image, or the image selected into a memory context. Images (HBITMAP) are
// colour or one bit per pixel. Handles are small numbers; 0 means none.
//
// Format conversion during a copy follows the platform:
//   colour -> one-bit: a source pixel equal to the source context's
//                      background colour gives 1 (white), any other 0 (black);
//   one-bit -> colour: 0 gives the destination's text colour, 1 its
//                      background colour.
//
// Single-threaded, like the window that uses it.
#pragma once

#include <cstdint>

#include "raster/image.h"

namespace sz {

using HDC = std::uint32_t;
using HBITMAP = std::uint32_t;
using HGDIOBJ = std::uint32_t;

// Raster operation codes, with the platform's values.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;     // D = S
constexpr std::uint32_t NOTSRCCOPY = 0x00330008;  // D = ~S
constexpr std::uint32_t MERGEPAINT = 0x00BB0226;  // D = D | ~S
constexpr std::uint32_t SRCAND = 0x008800C6;      // D = D & S

// Copies a width x height rectangle from (src_x, src_y) of `src` to (x, y)
// of `dst`, clipped to both images. Source and destination may be one image
// with the rectangles overlapping in any direction: the result is that of a
// copy made through a separate image. Returns false for an unknown handle or
// an unknown operation (nothing drawn).
bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
            std::uint32_t rop);

// Scratch objects. A new memory context holds a 1 x 1 one-bit stock image
// and the default colours (background white, text black).
HDC CreateCompatibleDC(HDC like);
// `planes` must be 1 and `bits_per_pixel` 1: the only kind the program needs.
HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bits_per_pixel,
                     const void* bits);
// An image of the format currently selected into `dc` (so one-bit for a new
// memory context, colour for a surface's context).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Selects an image into a memory context; returns the one it replaces (0 on
// failure).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Returns the previous background colour, or 0xFFFFFFFF (CLR_INVALID) for an
// unknown context.
Colour SetBkColor(HDC dc, Colour colour);
Colour SetTextColor(HDC dc, Colour colour);
// Fails for an image still selected into a context.
bool DeleteObject(HGDIOBJ object);
bool DeleteDC(HDC dc);

// Memory contexts and images made above and not yet deleted. Tests use it to
// prove that an operation cleans up after itself.
int LiveScratchObjects();

// For the picture surfaces: a context that draws into `image`, which must
// outlive it. Not a scratch object.
HDC CreateImageDC(Image* image);
void RebindImageDC(HDC dc, Image* image);
void ReleaseImageDC(HDC dc);

constexpr Colour CLR_INVALID = 0xFFFFFFFF;

}  // namespace sz
