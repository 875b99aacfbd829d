// Where the phone draws its own indicators over the idle screen: the
// rectangles the phone view reads from the asset file "phone-layout", in
// screen pixels (0..175 across, 0..219 down).
//
// The file is plain text, one rectangle a line:
//
//     # comment (also after the numbers)
//     signal-bars  0 12 12 29
//
// a name and four whole numbers, x y width height, separated by spaces or
// tabs. Every name of kIndicatorNames appears once; a rectangle lies inside
// the screen, and one of width or height 0 is not drawn. Blank lines, CR LF
// line ends and a UTF-8 mark at the start are fine; anything else is refused
// with the line's number and text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "os/error.h"

namespace sz {

enum class Indicator {
  kSignalBars,    // the signal strength, 7 steps
  kSignalIcon,    // under the signal bars
  kBatteryBars,   // the battery charge, 7 steps
  kBatteryIcon,   // under the battery bars
  kClock,         // the context pane of the idle screen
  kOperator,      // the title pane: the operator's name
  kLeftSoftKey,   // the soft-key texts over the soft-key bar
  kRightSoftKey,
};
constexpr int kIndicatorCount = 8;

// The names the file uses, in Indicator order.
extern const std::array<const char*, kIndicatorCount> kIndicatorNames;

// The asset file's name, in the asset folder.
extern const char* const kPhoneLayoutFile;  // "phone-layout"

// Nobody writes a layout this long: more is refused before it is read.
constexpr std::size_t kPhoneLayoutMaxBytes = 16 * 1024;

struct IndicatorRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const IndicatorRect&) const = default;
};

struct PhoneLayout {
  std::array<IndicatorRect, kIndicatorCount> rects;
  const IndicatorRect& operator[](Indicator i) const { return rects[static_cast<int>(i)]; }
  bool operator==(const PhoneLayout&) const = default;
};

// `text` read as a layout file; `path` names it in the error, whose reason
// gives the line's number and quotes it ("line 3 'clock 1 2': ...").
bool ParsePhoneLayout(std::string_view text, const std::string& path, PhoneLayout* out,
                      Error* err);
// The file at `path`, at most kPhoneLayoutMaxBytes.
bool LoadPhoneLayout(const std::string& path, PhoneLayout* out, Error* err);

}  // namespace sz
