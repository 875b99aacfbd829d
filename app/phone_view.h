// The phone view: a second, resizable window that shows the selected
// palette's screen as on the phone, in a drawn phone body, at a whole-number
// zoom. What it shows and what each event does is decided here, apart from
// any toolkit; each window (app/phone_view_qt.cpp, app/phone_view_win.cpp)
// tells this its client size, blits Picture() one to one, and turns each
// event into one call.
//
// It follows the theme live: it listens to the four palette screens (beside
// the main window's own views), and the picture is dragged and zoomed here
// through the form logic's own placement routines.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_logic.h"
#include "app/phone_layout.h"
#include "raster/image.h"

namespace sz {

extern const char* const kPhoneViewTitle;    // "Phone view"
extern const char* const kPhoneViewTooltip;  // how to drag, zoom and find the toggles
// (Both in English: a window shows Tr(text). The menu, the messages and the
// texts drawn on the phone are in the user's language.)

// The texts the view draws in its own small font (the captions under
// before / after, the indicators' operator and soft keys), in the user's
// language.
std::vector<std::string> PhoneViewDrawnTexts();
// Whether that font has a glyph for every character of `text` (UTF-8).
bool PhoneFontDraws(std::string_view text);

// What the phone view needs of its window.
class PhoneViewWindow {
 public:
  virtual ~PhoneViewWindow() = default;
  // What the view shows changed: paint Picture() again. Several requests may
  // come to one paint.
  virtual void Repaint() = 0;
  virtual void ShowMessage(const Message& message) = 0;
};

constexpr int kPhoneViewMinZoom = 1;
constexpr int kPhoneViewMaxZoom = 8;
// The zoom the window opens at, when the desktop has room.
constexpr int kPhoneViewStartZoom = 2;

// The view's context menu, the same in both windows.
enum class PhoneViewCommand {
  kPhoneColours,  // the form logic's toggle, shared with the main window
  kBeforeAfter,   // the 24-bit screen beside the phone's colours
  kIndicators,    // "Show phone indicators"
  kZoomToFit,     // the largest zoom that fits the window (the default)
  kZoom,          // a fixed zoom
};
struct PhoneViewMenuEntry {
  std::string caption;
  PhoneViewCommand command;
  int zoom = 0;  // kZoom: which, 1..8
  bool checked = false;
  bool separator_before = false;
};

// Where things lie in the window, in its client pixels.
struct PhoneViewGeometry {
  int zoom = 1;     // window pixels per screen pixel, each way
  int screens = 1;  // 1, or 2 side by side (before / after: 24-bit left)
  std::array<PixelRect, 2> bodies{};
  std::array<PixelRect, 2> screen_rects{};  // zoom * 176 x zoom * 220 each
};

class PhoneView {
 public:
  // `asset_folder` (ending in a separator) holds the phone layout. The logic
  // and the window must outlive the view.
  PhoneView(FormLogic& logic, PhoneViewWindow& window, std::string asset_folder);
  ~PhoneView();
  PhoneView(const PhoneView&) = delete;
  PhoneView& operator=(const PhoneView&) = delete;

  // The window's client area, in pixels; sent on every resize.
  void SetClientSize(PixelSize client);
  PixelSize client_size() const { return client_; }
  // The client size to open at: the phone at kPhoneViewStartZoom.
  PixelSize PreferredClientSize() const;

  // The toggles. Phone colours is the form logic's: changing it here
  // changes it for the main window too, and either window's change shows in
  // both.
  bool before_after() const { return before_after_; }
  void SetBeforeAfter(bool on);
  bool indicators() const { return indicators_; }
  // Turning them on reads the phone layout afresh (an edit shows without a
  // restart): the user's copy in the theme's work folder when there is one,
  // else the asset folder's. When it can't be read the window says why,
  // once, and the indicators stay off.
  void SetIndicators(bool on);
  // 0: fitted to the window; else 1..8.
  int chosen_zoom() const { return chosen_zoom_; }
  void SetZoom(int zoom);

  // The whole-number zoom for a client size: the chosen one, or the largest
  // from 1 to 8 at which everything fits (1 when nothing does).
  int Zoom() const;
  static int FittedZoom(PixelSize client, bool before_after);
  // What is drawn at `zoom`: the phone bodies with their margins (and the
  // captions under them, before / after).
  static PixelSize ContentSize(int zoom, bool before_after);
  // The content centred in the client area.
  PhoneViewGeometry Geometry() const;

  // What the window shows, client-sized, to blit one to one. Composed when
  // something changed since the last call; the reference holds until the
  // next call.
  const Image& Picture();

  std::vector<PhoneViewMenuEntry> Menu() const;
  void Run(const PhoneViewMenuEntry& entry);

  // The mouse, wheel and keys, at points of the client area. A press on
  // either screen starts a drag of the selected palette's picture, as on
  // the main window's screen, mapped to the screen's own pixels (ScreenPixel).
  void Press(PixelPoint at);
  void Drag(PixelPoint at);
  void Release();
  // Over a screen the wheel zooms the picture around the pointer; with Ctrl
  // held it zooms the view instead (anywhere), a step per notch.
  void Wheel(PixelPoint at, int delta, bool ctrl);
  // Plus (or equals) and minus zoom the view a step; false for other keys.
  bool Key(FormKey key);

  // The screen pixel under `at` counted from the top-left of screen
  // `screen` (0 or 1) as the view draws it now, rounded down: points off
  // that screen map outside 0..175 x 0..219.
  PixelPoint ScreenPixel(PixelPoint at, int screen) const;
  // The screen drawn at `at`, or -1.
  int ScreenAt(PixelPoint at) const;

 private:
  void Changed();  // something shown changed: compose again and repaint
  void StepZoom(int step);
  void ComposeFrame(const PhoneViewGeometry& g);
  void ComposeScreens(const PhoneViewGeometry& g);

  FormLogic& logic_;
  PhoneViewWindow& window_;
  std::string asset_folder_;
  PixelSize client_{0, 0};
  bool before_after_ = false;
  bool indicators_ = false;
  PhoneLayout layout_;
  int chosen_zoom_ = 0;
  std::array<int, kPaletteCount> listener_ids_{};
  int pressed_screen_ = -1;  // the screen a drag started on

  // The picture and what it was composed for.
  Image picture_;
  PixelSize frame_client_{-1, -1};
  int frame_zoom_ = 0;
  bool frame_before_after_ = false;
  bool screens_stale_ = true;
  std::array<Image, 2> screen_images_;  // the screens at their own size, before scaling
};

// Draws the phone's indicators (see app/phone_layout.h) over `screen`, a
// 176 x 220 screen image, each inside its rectangle: white shapes and text
// with a black edge, so they show on any picture. For the preview only.
void DrawPhoneIndicators(const PhoneLayout& layout, Image* screen);

}  // namespace sz
