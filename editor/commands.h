// What the window's buttons do, as plain functions over the theme.
#pragma once

#include <cstdint>
#include <string>

#include "editor/placement.h"
#include "editor/theme.h"
#include "raster/raster.h"

namespace sz {

// Copies width x height from (0,0) of `src` to (x, y) of `dst`, leaving the
// destination showing through wherever the source pixel equals `key`
// exactly. Built from plain raster copies through a one-bit mask; leaves no
// scratch object behind.
void TransparentCopy(HDC& dst, HDC& src, std::int16_t& x, std::int16_t& y, std::int16_t& width,
                     std::int16_t& height, Colour& key);

// Imports the picture at `path` into palette `palette` (1..4): the picture is
// painted at (0,0), dithered when options.dither() is on (DitherPictureArea),
// and the palette's decorations drawn over it. A picture that cannot be read
// leaves the screen exactly as it was and returns false.
bool ImportPicture(Theme& theme, int palette, const std::string& path, const Options& options,
                   Error* err);

// "Smooth gradients": dithers the part `area` of a 176 x 220 screen that an
// imported picture covers into the phone's colours, before the decorations
// are drawn. Nothing outside `area` changes (the white around a small
// picture stays white); rows from the soft-key bar down are left as they
// are, since the bar is drawn over all of them.
void DitherPictureArea(Image* screen, const ScreenRect& area);

// Draws palette `palette`'s decorations (1..4) over its screen as the phone
// shows them: with lines on, the lines overlay over the wallpaper band (its
// white side columns); the separator row under the top band; the soft-key
// bar. Announces a refresh. The stored picture is left alone.
void DrawDecorations(Theme& theme, int palette, const Options& options);
// The same decorations drawn on `dc`, a 176 x 220 screen of one's own.
void DrawDecorationsOn(Theme& theme, int palette, const Options& options, HDC& dc);

// Draws the banner strip onto palette `palette` (1..4) and announces a
// refresh.
void DrawBanner(Theme& theme, int palette);

// What the banner stamp saves in the work folder.
inline constexpr const char* kBannerStampFile = "new.bmp";

// Draws the banner strip onto palette `palette` and saves palette 2's stored
// picture as kBannerStampFile in the work folder.
bool StampBanner(Theme& theme, int palette, Error* err);

}  // namespace sz
