// Opening an installation file again: the four palette screens and the two
// options rebuilt from a theme's .sis, as "Save SIS" laid it out.
//
// What is read, by the last element of each file's destination (any case):
//   EidPic.mbm         the banner, then the top pictures of palettes 1-4,
//                      176 x 68 at 24-bit colour (rows 0-67, separator row
//                      included)
//   Wallpaper<N>.mbm   first bitmap: palette N's wallpaper, rows 68-199, at
//                      24-bit colour: 176 x 132 with lines off, 174 x 132
//                      (columns 1-174) with lines on; the same width in all four
//   Backgroundimage.mbm  the wallpaper installed as the phone's background;
//                      the last element of its stored source says which:
//                      "Wallpaper<N>.mbm", digits after it allowed (the SDK's
//                      makesis stores "X:\MKS0\Wallpaper<N>.mbm0" for a
//                      second copy); only a source naming no wallpaper sends
//                      the reader to the wallpaper file with the same bytes
// The banner and everything else in the package are not read back: the
// banner and the soft-key bars are the program's own assets. Only those
// files are inflated, each refused before it is read when it claims more
// than a theme's file can hold, and every bitmap's size is checked from its
// header before it is decoded: whatever the file claims, reading it takes a
// few megabytes at most.
#pragma once

#include <array>
#include <string>

#include "editor/theme.h"
#include "os/error.h"
#include "os/file_util.h"
#include "raster/image.h"

namespace sz {

struct SisTheme {
  // Each palette's 176 x 220 screen before decorations: the top picture in
  // rows 0-67, the wallpaper in rows 68-199 (at column 1 with lines on),
  // white elsewhere.
  std::array<Image, kPaletteCount> screens;
  bool lines_on = true;
  int wallpaper = 1;  // 1..4

  std::string lines_text() const { return lines_on ? "Y" : "N"; }
  std::string wallpaper_text() const { return std::to_string(wallpaper); }
};

// Files bigger than this are refused before they are read: a theme is a few
// hundred kilobytes.
constexpr std::uint64_t kMaxThemeFileBytes = std::uint64_t{64} << 20;

// Rebuilds the theme from the bytes of an installation file; `path` names it
// in messages ("Couldn't open '<path>': ..."). Refuses, with what is missing
// or wrong, a file that is not an installation file, is damaged, or does not
// hold the bitmaps above at their sizes and depths.
bool ReadSisTheme(const Bytes& file, const std::string& path, SisTheme* out, Error* err);
bool ReadSisThemeFile(const std::string& path, SisTheme* out, Error* err);

// Replaces the four screens with what was read: each screen's stored picture
// becomes its undecorated screen, the import's decorations are drawn over it
// with the theme's lines setting, and the separator row is the top
// picture's own. A picture imported before is forgotten, with its
// placement. Cannot fail: everything was checked while reading.
void ApplySisTheme(Theme& theme, const SisTheme& read);

// True when `path` should be opened as a theme rather than imported as a
// picture: its name ends in ".sis" (any case). A picture's kind is taken
// from its content, but an installation file is never a picture, so a name
// is enough to send a damaged one to the reader that can say what is wrong.
bool IsThemeFile(const std::string& path);

}  // namespace sz
