#include "app/phone_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <system_error>

#include "editor/placement.h"
#include "editor/theme.h"
#include "os/translate.h"
#include "os/utf8_path.h"
#include "pictures/surface.h"
#include "raster/phone_colours.h"
#include "tools/makesis/unicode.h"

namespace sz {
namespace {

// The drawn phone, in screen pixels (each `zoom` window pixels): a body
// kBodySide wider than the screen each side, kBodyTop above it and
// kBodyBottom below, with rounded corners, and kPad of window background
// round it. Before / after puts two bodies kGap apart with a caption band
// of kCaption under them.
constexpr int kPad = 8, kBodySide = 10, kBodyTop = 24, kBodyBottom = 32, kBodyRadius = 16;
constexpr int kGap = 16, kCaption = 14;
constexpr int kBezel = 2;  // the black rim round the screen
constexpr int kSpeakerWidth = 36, kSpeakerHeight = 4, kSpeakerTop = 10;
constexpr int kBodyWidth = kScreenWidth + 2 * kBodySide;
constexpr int kBodyHeight = kBodyTop + kScreenHeight + kBodyBottom;

constexpr Colour kBackground = Rgb(0xE6, 0xE6, 0xE6);
constexpr Colour kBodyColour = Rgb(0x2E, 0x31, 0x36);
constexpr Colour kSpeakerColour = Rgb(0x5C, 0x60, 0x68);
constexpr Colour kBezelColour = Rgb(0x10, 0x10, 0x12);
constexpr Colour kCaptionColour = Rgb(0x2E, 0x31, 0x36);
// The indicators: fixed points of the phone's colours, so the two sides of
// before / after draw them alike.
constexpr Colour kIndicatorInk = kWhite;
constexpr Colour kIndicatorEdge = kBlack;

// Drawn through Tr in the view's own small font (kGlyphs), which must have
// every letter of each translation (the tests check).
// Translators: the caption under the picture as it goes into the package;
// drawn in a tiny font of the program's own, which has the letters of the
// present translations.
const char* const kBeforeCaption = ToTranslate("24-bit");
// Translators: the caption under the picture in the phone's colours.
const char* const kAfterCaption = ToTranslate("Phone");
// What the phone shows in its indicators here: a fixed time, a stand-in
// operator, the idle screen's soft keys.
const char* const kClockText = "12:00";
// Translators: the phone's idle screen: a stand-in for the network
// operator's name, and the two soft keys' labels.
const char* const kOperatorText = ToTranslate("Operator");
const char* const kLeftSoftKeyText = ToTranslate("Options");
const char* const kRightSoftKeyText = ToTranslate("Names");

// Rounded down for negative numbers too.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

PixelRect Clip(PixelRect r, const Image& image) {
  const int left = std::max(r.left, 0), top = std::max(r.top, 0);
  const int right = std::min(r.left + r.width, image.width);
  const int bottom = std::min(r.top + r.height, image.height);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

void FillRect(Image* image, PixelRect r, Colour colour) {
  const PixelRect c = Clip(r, *image);
  for (int y = c.top; y < c.top + c.height; ++y)
    std::fill_n(image->Row(y) + c.left, c.width, colour);
}

// A rectangle with corners rounded to `radius`, without smoothing.
void FillRoundRect(Image* image, PixelRect r, int radius, Colour colour) {
  radius = std::min({radius, r.width / 2, r.height / 2});
  for (int row = 0; row < r.height; ++row) {
    const int y = r.top + row;
    if (y < 0 || y >= image->height) continue;
    // How far the row is into a corner, measured at the pixel's centre.
    const int into = std::min(row, r.height - 1 - row);
    int inset = 0;
    if (into < radius) {
      const double dy = radius - into - 0.5;
      inset = static_cast<int>(std::lround(radius - std::sqrt(double(radius) * radius - dy * dy)));
    }
    FillRect(image, {r.left + inset, y, r.width - 2 * inset, 1}, colour);
  }
}

// `source` scaled by `zoom` with its top-left at (left, top) of `dest`:
// each source pixel an exact zoom x zoom block, clipped to `dest`.
void BlitScaled(const Image& source, int zoom, int left, int top, Image* dest) {
  const PixelRect c = Clip({left, top, source.width * zoom, source.height * zoom}, *dest);
  if (c.width == 0 || c.height == 0) return;
  int source_row = -1;
  Colour* first_row = nullptr;  // the first dest row of the current source row
  for (int y = c.top; y < c.top + c.height; ++y) {
    Colour* out = dest->Row(y) + c.left;
    const int sy = (y - top) / zoom;
    if (sy == source_row) {
      std::copy_n(first_row, c.width, out);
      continue;
    }
    source_row = sy;
    first_row = out;
    const Colour* in = source.Row(sy);
    int x = c.left;
    const int end = c.left + c.width;
    while (x < end) {
      const int sx = (x - left) / zoom;
      const int run = std::min(end, left + (sx + 1) * zoom) - x;
      std::fill_n(out, run, in[sx]);
      out += run;
      x += run;
    }
  }
}

// --- A tiny font of our own -------------------------------------------------

// Glyphs 7 rows above the baseline and 2 below, at most 5 wide; '#' is ink.
// The letters of the English, German and Russian texts (kBeforeCaption and
// the rest); a Cyrillic letter shaped like a Latin one is drawn as that.
struct Glyph {
  char32_t c;
  const char* rows[9];
};
const Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {"...", "...", ".#.", "...", "...", ".#.", "..."}},
    {'-', {"....", "....", "....", "####", "....", "....", "...."}},
    {' ', {"...", "...", "...", "...", "...", "...", "..."}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'h', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"}},
    {'i', {"#", ".", "#", "#", "#", "#", "#"}},
    {'m', {".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
    {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#..."}},
    {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###."}},
    {'t', {".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'f', {"..##", ".#..", "####", ".#..", ".#..", ".#..", ".#.."}},
    {'l', {"#.", "#.", "#.", "#.", "#.", "#.", ".#"}},
    {U'\u0418', {"#...#", "#...#", "#..##", "#.#.#", "##..#", "#...#", "#...#"}},  // И
    {U'\u0424', {".###.", "#.#.#", "#.#.#", "#.#.#", ".###.", "..#..", "..#.."}},  // Ф
    {U'\u0431', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},  // б
    {U'\u0438', {".....", ".....", "#...#", "#..##", "#.#.#", "##..#", "#...#"}},  // и
    {U'\u043A', {"....", "....", "#..#", "#.#.", "##..", "#.#.", "#..#"}},         // к
    {U'\u043B', {".....", ".....", ".####", ".#..#", ".#..#", ".#..#", "#...#"}},  // л
    {U'\u043C', {".....", ".....", "#...#", "##.##", "#.#.#", "#...#", "#...#"}},  // м
    {U'\u043D', {".....", ".....", "#...#", "#...#", "#####", "#...#", "#...#"}},  // н
    {U'\u043F', {".....", ".....", "#####", "#...#", "#...#", "#...#", "#...#"}},  // п
    {U'\u0442', {".....", ".....", "#####", "..#..", "..#..", "..#..", "..#.."}},  // т
    {U'\u0443',
     {".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", "#...#", ".###."}},  // у
    {U'\u0444',
     {"..#..", "..#..", ".###.", "#.#.#", "#.#.#", "#.#.#", ".###.", "..#..", "..#.."}},  // ф
    {U'\u0446', {".....", ".....", "#..#.", "#..#.", "#..#.", "#..#.", "#####", "....#"}},  // ц
};
constexpr int kGlyphHeight = 7;  // above the baseline
// Cyrillic letters drawn as the Latin letter of the same shape.
constexpr std::pair<char32_t, char32_t> kSameShape[] = {
    {U'\u041E', 'O'}, {U'\u0422', 'T'}, {U'\u0430', 'a'},
    {U'\u0435', 'e'}, {U'\u043E', 'o'}, {U'\u0440', 'p'},
};

const Glyph* GlyphOf(char32_t c) {
  for (const auto& [letter, latin] : kSameShape)
    if (c == letter) c = latin;
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}
int GlyphWidth(const Glyph& g) { return static_cast<int>(std::string_view(g.rows[0]).size()); }

// How wide `text` is drawn: each glyph and a column between glyphs. A
// character the font lacks takes a space's room.
int TextWidth(std::string_view text) {
  int width = 0;
  for (char32_t c : FromUtf8(text)) {
    const Glyph* g = GlyphOf(c);
    width += (g ? GlyphWidth(*g) : GlyphWidth(*GlyphOf(' '))) + 1;
  }
  return std::max(0, width - 1);
}

// Calls plot(x, y) for every ink pixel of `text` with its top-left at
// (left, top), each font pixel `scale` x `scale`.
template <typename Plot>
void ForEachInk(std::string_view text, int left, int top, int scale, Plot plot) {
  for (char32_t c : FromUtf8(text)) {
    const Glyph* g = GlyphOf(c);
    if (!g) g = GlyphOf(' ');
    const int width = GlyphWidth(*g);
    for (int row = 0; row < 9 && g->rows[row]; ++row)
      for (int col = 0; col < width; ++col)
        if (g->rows[row][col] == '#')
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) plot(left + col * scale + dx, top + row * scale + dy);
    left += (width + 1) * scale;
  }
}

// --- The indicators ---------------------------------------------------------

// Ink drawn inside one indicator's rectangle; what falls outside is dropped.
class Ink {
 public:
  Ink(int width, int height)
      : width_(width), height_(height), on_(static_cast<std::size_t>(width) * height, false) {}
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) on_[Index(x, y)] = true;
  }
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_ && on_[Index(x, y)];
  }
  void Fill(int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) Set(x, y);
  }
  void Line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int e = dx + dy;
    for (;;) {
      Set(x0, y0);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * e;
      if (e2 >= dy) e += dy, x0 += sx;
      if (e2 <= dx) e += dx, y0 += sy;
    }
  }
  enum class Align { kLeft, kCentre, kRight };
  // One line of text, centred top to bottom, a pixel in from the side it
  // is aligned to.
  void Text(std::string_view text, Align align) {
    const int w = TextWidth(text);
    const int left = align == Align::kLeft ? 2 : align == Align::kRight ? width_ - 2 - w : (width_ - w) / 2;
    ForEachInk(text, left, (height_ - kGlyphHeight) / 2, 1, [this](int x, int y) { Set(x, y); });
  }
  int width() const { return width_; }
  int height() const { return height_; }

  // Onto `screen` at (left, top): ink white, and black round it where the
  // ink's neighbours lie inside the rectangle.
  void Paint(Image* screen, int left, int top) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        Colour* pixel = &screen->At(left + x, top + y);
        if (At(x, y)) {
          *pixel = kIndicatorInk;
          continue;
        }
        if (NextToInk(x, y)) *pixel = kIndicatorEdge;
      }
  }

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
  bool NextToInk(int x, int y) const {
    for (int ny = y - 1; ny <= y + 1; ++ny)
      for (int nx = x - 1; nx <= x + 1; ++nx)
        if (At(nx, ny)) return true;
    return false;
  }
  int width_, height_;
  std::vector<bool> on_;
};

// Seven steps, the longest at the top, from the left edge or the right.
void Bars(Ink& ink, bool from_right) {
  constexpr int kSteps = 7;
  const int pitch = std::max(1, ink.height() / kSteps);
  const int thickness = std::max(1, pitch - 1);
  for (int k = 0; k < kSteps; ++k) {
    const int bottom = ink.height() - k * pitch;
    const int length = std::max(1, ink.width() * (k + 3) / 9);
    ink.Fill(from_right ? ink.width() - length : 0, bottom - thickness, length, thickness);
  }
}

// A mast under a triangle, point down.
void SignalIcon(Ink& ink) {
  const int w = ink.width(), h = ink.height();
  const int mid = (w - 1) / 2, apex = h / 2;
  ink.Line(1, 1, w - 2, 1);
  ink.Line(1, 1, mid, apex);
  ink.Line(w - 2, 1, mid, apex);
  ink.Line(mid, apex, mid, h - 2);
  ink.Line(mid + 1, apex, mid + 1, h - 2);
}

// A full battery standing up: a nub, an outline, the charge inside.
void BatteryIcon(Ink& ink) {
  const int w = ink.width(), h = ink.height();
  const int nub = std::max(2, w / 3);
  ink.Fill((w - nub) / 2, 1, nub, 2);
  const int left = 1, right = w - 2, top = 3, bottom = h - 2;
  ink.Line(left, top, right, top);
  ink.Line(left, bottom, right, bottom);
  ink.Line(left, top, left, bottom);
  ink.Line(right, top, right, bottom);
  ink.Fill(left + 2, top + 2, right - left - 3, bottom - top - 3);
}

}  // namespace

void DrawPhoneIndicators(const PhoneLayout& layout, Image* screen) {
  for (int i = 0; i < kIndicatorCount; ++i) {
    const IndicatorRect& r = layout.rects[i];
    // The layout keeps inside the screen; a smaller image is left alone.
    if (r.width <= 0 || r.height <= 0 || r.x + r.width > screen->width ||
        r.y + r.height > screen->height)
      continue;
    Ink ink(r.width, r.height);
    switch (static_cast<Indicator>(i)) {
      case Indicator::kSignalBars:
        Bars(ink, false);
        break;
      case Indicator::kBatteryBars:
        Bars(ink, true);
        break;
      case Indicator::kSignalIcon:
        SignalIcon(ink);
        break;
      case Indicator::kBatteryIcon:
        BatteryIcon(ink);
        break;
      case Indicator::kClock:
        ink.Text(kClockText, Ink::Align::kCentre);
        break;
      case Indicator::kOperator:
        ink.Text(Tr(kOperatorText), Ink::Align::kCentre);
        break;
      case Indicator::kLeftSoftKey:
        ink.Text(Tr(kLeftSoftKeyText), Ink::Align::kLeft);
        break;
      case Indicator::kRightSoftKey:
        ink.Text(Tr(kRightSoftKeyText), Ink::Align::kRight);
        break;
    }
    ink.Paint(screen, r.x, r.y);
  }
}

// Translators: the title of the window that shows the screen as on a phone.
const char* const kPhoneViewTitle = ToTranslate("Phone view");
// Translators: the phone view's tooltip; keep its line breaks.
const char* const kPhoneViewTooltip = ToTranslate(
    "Drag the picture to move it; the wheel zooms it.\n"
    "+ and - (or Ctrl and the wheel) zoom the view;\n"
    "right-click for phone colours, before / after and the indicators.");

std::vector<std::string> PhoneViewDrawnTexts() {
  std::vector<std::string> texts;
  for (const char* text :
       {kBeforeCaption, kAfterCaption, kOperatorText, kLeftSoftKeyText, kRightSoftKeyText})
    texts.emplace_back(Tr(text));
  return texts;
}

bool PhoneFontDraws(std::string_view text) {
  for (char32_t c : FromUtf8(text))
    if (!GlyphOf(c)) return false;
  return true;
}

PhoneView::PhoneView(FormLogic& logic, PhoneViewWindow& window, std::string asset_folder)
    : logic_(logic), window_(window), asset_folder_(std::move(asset_folder)) {
  for (int p = 1; p <= kPaletteCount; ++p)
    listener_ids_[p - 1] = logic_.theme().screen(p).AddListener([this, p](Surface&, Surface::Event e) {
      // A tab switch brings the newly selected screen to the front; a
      // refresh of the selected screen is a change to what shows here.
      if (e == Surface::Event::kBringToFront || (e == Surface::Event::kRefresh && p == logic_.SelectedPalette()))
        Changed();
    });
}

PhoneView::~PhoneView() {
  for (int p = 1; p <= kPaletteCount; ++p) logic_.theme().screen(p).RemoveListener(listener_ids_[p - 1]);
}

void PhoneView::Changed() {
  screens_stale_ = true;
  window_.Repaint();
}

void PhoneView::SetClientSize(PixelSize client) {
  if (client.width == client_.width && client.height == client_.height) return;
  client_ = client;
  window_.Repaint();
}

PixelSize PhoneView::PreferredClientSize() const {
  return ContentSize(kPhoneViewStartZoom, before_after_);
}

void PhoneView::SetBeforeAfter(bool on) {
  before_after_ = on;
  Changed();
}

void PhoneView::SetIndicators(bool on) {
  if (on) {
    Error err;
    PhoneLayout layout;
    // The user's own copy in the work folder first: an installed program's
    // folder is not the user's to edit.
    std::string path = logic_.theme().work_folder + kPhoneLayoutFile;
    std::error_code ignored;
    if (logic_.theme().work_folder.empty() || !std::filesystem::exists(PathFromUtf8(path), ignored))
      path = asset_folder_ + kPhoneLayoutFile;
    if (!LoadPhoneLayout(path, &layout, &err)) {
      indicators_ = false;
      Message message;
      message.failure = true;
      message.text =
          err.message + "\n\n" + Tr("The phone view goes without the phone's indicators.");
      window_.ShowMessage(message);
      return;
    }
    layout_ = layout;
  }
  indicators_ = on;
  Changed();
}

void PhoneView::SetZoom(int zoom) {
  chosen_zoom_ = zoom == 0 ? 0 : std::clamp(zoom, kPhoneViewMinZoom, kPhoneViewMaxZoom);
  Changed();
}

PixelSize PhoneView::ContentSize(int zoom, bool before_after) {
  const int width = before_after ? 2 * kBodyWidth + kGap : kBodyWidth;
  const int height = kBodyHeight + (before_after ? kCaption : 0);
  return {(width + 2 * kPad) * zoom, (height + 2 * kPad) * zoom};
}

int PhoneView::FittedZoom(PixelSize client, bool before_after) {
  for (int zoom = kPhoneViewMaxZoom; zoom > kPhoneViewMinZoom; --zoom) {
    const PixelSize need = ContentSize(zoom, before_after);
    if (need.width <= client.width && need.height <= client.height) return zoom;
  }
  return kPhoneViewMinZoom;
}

int PhoneView::Zoom() const { return chosen_zoom_ ? chosen_zoom_ : FittedZoom(client_, before_after_); }

PhoneViewGeometry PhoneView::Geometry() const {
  PhoneViewGeometry g;
  g.zoom = Zoom();
  g.screens = before_after_ ? 2 : 1;
  const PixelSize content = ContentSize(g.zoom, before_after_);
  // Centred; a window too small for the content shows its middle.
  const int left = FloorDiv(client_.width - content.width, 2);
  const int top = FloorDiv(client_.height - content.height, 2);
  const int u = g.zoom;
  for (int i = 0; i < g.screens; ++i) {
    const int body_left = left + (kPad + i * (kBodyWidth + kGap)) * u;
    const int body_top = top + kPad * u;
    g.bodies[i] = {body_left, body_top, kBodyWidth * u, kBodyHeight * u};
    g.screen_rects[i] = {body_left + kBodySide * u, body_top + kBodyTop * u, kScreenWidth * u,
                         kScreenHeight * u};
  }
  return g;
}

void PhoneView::ComposeFrame(const PhoneViewGeometry& g) {
  picture_ = Image::Make(client_.width, client_.height, kBackground);
  const int u = g.zoom;
  for (int i = 0; i < g.screens; ++i) {
    const PixelRect body = g.bodies[i];
    FillRoundRect(&picture_, body, kBodyRadius * u, kBodyColour);
    FillRoundRect(&picture_,
                  {body.left + (body.width - kSpeakerWidth * u) / 2, body.top + kSpeakerTop * u,
                   kSpeakerWidth * u, kSpeakerHeight * u},
                  kSpeakerHeight * u / 2, kSpeakerColour);
    const PixelRect s = g.screen_rects[i];
    FillRect(&picture_, {s.left - kBezel * u, s.top - kBezel * u, s.width + 2 * kBezel * u,
                         s.height + 2 * kBezel * u},
             kBezelColour);
    if (g.screens == 2) {
      // The caption under each body.
      const char* caption = Tr(i == 0 ? kBeforeCaption : kAfterCaption);
      const int scale = u;
      const int left = body.left + (body.width - TextWidth(caption) * scale) / 2;
      const int top = body.top + body.height + (kCaption * u - kGlyphHeight * scale) / 2;
      ForEachInk(caption, left, top, scale, [this](int x, int y) {
        if (x >= 0 && y >= 0 && x < picture_.width && y < picture_.height)
          picture_.At(x, y) = kCaptionColour;
      });
    }
  }
}

void PhoneView::ComposeScreens(const PhoneViewGeometry& g) {
  const int palette = logic_.SelectedPalette();
  const Image& screen_drawn = logic_.theme().screen(palette).drawn();
  // With Smooth gradients on, the screen holds the dithered picture: the
  // "before" side is the picture composed again undithered, so the two
  // sides show what dithering does (a picture that can't be read again
  // shows as it is).
  Image undithered;
  bool before_undithered = false;
  if (g.screens == 2 && logic_.dither() && !logic_.theme().placed(palette).empty()) {
    TextOptions plain;
    plain.lines_text = logic_.options().lines();
    plain.wallpaper_text = logic_.options().wallpaper();
    Error ignored;
    before_undithered = ComposeScreen(logic_.theme(), palette, plain, &undithered, &ignored);
  }
  for (int i = 0; i < g.screens; ++i) {
    const Image& drawn = i == 0 && before_undithered ? undithered : screen_drawn;
    Image& screen = screen_images_[i];
    // Before / after: the 24-bit screen, then the phone's colours.
    const bool phone = g.screens == 2 ? i == 1 : logic_.phone_colours();
    if (screen.width != drawn.width || screen.height != drawn.height)
      screen = Image::Make(drawn.width, drawn.height);
    if (phone) {
      ToPhoneColours(drawn, &screen);
    } else {
      for (int y = 0; y < drawn.height; ++y) std::copy_n(drawn.Row(y), drawn.width, screen.Row(y));
    }
    if (indicators_) DrawPhoneIndicators(layout_, &screen);
    BlitScaled(screen, g.zoom, g.screen_rects[i].left, g.screen_rects[i].top, &picture_);
  }
}

const Image& PhoneView::Picture() {
  const PhoneViewGeometry g = Geometry();
  if (client_.width != frame_client_.width || client_.height != frame_client_.height ||
      g.zoom != frame_zoom_ || before_after_ != frame_before_after_) {
    ComposeFrame(g);
    frame_client_ = client_;
    frame_zoom_ = g.zoom;
    frame_before_after_ = before_after_;
    screens_stale_ = true;
  }
  if (screens_stale_) {
    ComposeScreens(g);
    screens_stale_ = false;
  }
  return picture_;
}

std::vector<PhoneViewMenuEntry> PhoneView::Menu() const {
  std::vector<PhoneViewMenuEntry> menu = {
      {Tr("Phone colours"), PhoneViewCommand::kPhoneColours, 0, logic_.phone_colours()},
      // Translators: the phone view's menu: the picture as it goes into the
      // package beside the phone's colours.
      {Tr("Before / after"), PhoneViewCommand::kBeforeAfter, 0, before_after_},
      {Tr("Show phone indicators"), PhoneViewCommand::kIndicators, 0, indicators_},
      {Tr("Zoom to fit"), PhoneViewCommand::kZoomToFit, 0, chosen_zoom_ == 0, true},
  };
  for (int zoom = kPhoneViewMinZoom; zoom <= kPhoneViewMaxZoom; ++zoom)
    // Translators: the phone view's menu: a zoom, {1} from 1 to 8.
    menu.push_back({Tr("{1}x", {std::to_string(zoom)}), PhoneViewCommand::kZoom, zoom,
                    chosen_zoom_ == zoom});
  return menu;
}

void PhoneView::Run(const PhoneViewMenuEntry& entry) {
  switch (entry.command) {
    case PhoneViewCommand::kPhoneColours:
      // The logic refreshes the screens, which this view hears.
      logic_.SetPhoneColours(!logic_.phone_colours());
      break;
    case PhoneViewCommand::kBeforeAfter:
      SetBeforeAfter(!before_after_);
      break;
    case PhoneViewCommand::kIndicators:
      SetIndicators(!indicators_);
      break;
    case PhoneViewCommand::kZoomToFit:
      SetZoom(0);
      break;
    case PhoneViewCommand::kZoom:
      SetZoom(entry.zoom);
      break;
  }
}

PixelPoint PhoneView::ScreenPixel(PixelPoint at, int screen) const {
  const PhoneViewGeometry g = Geometry();
  const PixelRect r = g.screen_rects[std::clamp(screen, 0, g.screens - 1)];
  return {FloorDiv(at.x - r.left, g.zoom), FloorDiv(at.y - r.top, g.zoom)};
}

int PhoneView::ScreenAt(PixelPoint at) const {
  const PhoneViewGeometry g = Geometry();
  for (int i = 0; i < g.screens; ++i)
    if (g.screen_rects[i].Contains(at.x, at.y)) return i;
  return -1;
}

void PhoneView::Press(PixelPoint at) {
  pressed_screen_ = ScreenAt(at);
  if (pressed_screen_ >= 0) logic_.ScreenPressAt(ScreenPixel(at, pressed_screen_));
}

void PhoneView::Drag(PixelPoint at) {
  // Counted on the screen the drag started on, wherever the pointer is now.
  if (pressed_screen_ >= 0) logic_.ScreenDragTo(ScreenPixel(at, pressed_screen_));
}

void PhoneView::Release() {
  if (pressed_screen_ >= 0) logic_.ScreenRelease();
  pressed_screen_ = -1;
}

void PhoneView::Wheel(PixelPoint at, int delta, bool ctrl) {
  if (delta == 0) return;
  if (ctrl) {
    StepZoom(delta > 0 ? 1 : -1);
    return;
  }
  const int screen = ScreenAt(at);
  if (screen >= 0) logic_.ScreenWheelAt(ScreenPixel(at, screen), delta);
}

void PhoneView::StepZoom(int step) {
  // From the zoom shown, fitted or chosen; never down to 0, which means the fit.
  SetZoom(std::clamp(Zoom() + step, kPhoneViewMinZoom, kPhoneViewMaxZoom));
}

bool PhoneView::Key(FormKey key) {
  switch (key) {
    case FormKey::kPlus:
    case FormKey::kEquals:
      StepZoom(1);
      return true;
    case FormKey::kMinus:
      StepZoom(-1);
      return true;
    default:
      return false;
  }
}

}  // namespace sz
