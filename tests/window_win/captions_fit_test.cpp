// Every caption the Win32 window shows fits its control whole, in every
// language the build has a catalogue for, measured as the platform draws it
// (DrawTextW, GetTextExtentPoint32W) in the control's own font against its
// client area, and no smaller than FitFonts' floor: labels (the wrapped
// credits up to the picture that covers their last rows), button captions
// inside the bevel, the frame's caption on its top line, the tabs side by
// side inside the strip, the combo boxes' texts in their fields. The window
// is made hidden; the texts are read from the controls.
#include "app/form1_win.h"  // first: see there

#include <commctrl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/win32_win.h"
#include "tests/support/languages.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz {
namespace {

std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), int(text.size()))));
  return text;
}

RECT ClientRect(HWND hwnd) {
  RECT r = {};
  ::GetClientRect(hwnd, &r);
  return r;
}

// A control's place in its parent's client coordinates.
RECT PlaceInParent(HWND hwnd) {
  RECT r = {};
  ::GetWindowRect(hwnd, &r);
  ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Text measured on the control's own context in its own font.
class ControlText {
 public:
  explicit ControlText(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {
    old_ = ::SelectObject(dc_, reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    ::GetTextMetricsW(dc_, &metrics_);
  }
  ~ControlText() {
    ::SelectObject(dc_, old_);
    ::ReleaseDC(hwnd_, dc_);
  }
  // The box DrawTextW needs for `text` with `flags`, wrapped at `width`
  // with DT_WORDBREAK (a word wider than that widens the box).
  SIZE Needed(const std::wstring& text, UINT flags, int width) {
    RECT r = {0, 0, width, 0};
    ::DrawTextW(dc_, text.c_str(), int(text.size()), &r, DT_CALCRECT | flags);
    return {r.right - r.left, r.bottom - r.top};
  }
  int Advance(const std::wstring& text) {
    SIZE size = {};
    ::GetTextExtentPoint32W(dc_, text.c_str(), int(text.size()), &size);
    return size.cx;
  }
  int LineHeight() const { return metrics_.tmHeight; }
  // The height of the face's em, as a font's point size counts it.
  int EmPixels() const { return metrics_.tmHeight - metrics_.tmInternalLeading; }

 private:
  HWND hwnd_;
  ::HDC dc_;
  ::HGDIOBJ old_;
  TEXTMETRICW metrics_ = {};
};

// One line per caption that does not fit: language, control, text, why.
class CaptionCheck {
 public:
  CaptionCheck(std::string language, int dpi) : language_(std::move(language)), dpi_(dpi) {}
  const std::vector<std::string>& problems() const { return problems_; }

  void Check(const std::map<std::string, HWND>& controls) {
    for (const auto& [name, hwnd] : controls) {
      wchar_t window_class[64] = {};
      ::GetClassNameW(hwnd, window_class, 64);
      const std::wstring kind = window_class;
      name_ = name;
      if (kind == L"Static") CheckLabel(hwnd);
      if (kind == L"Button") CheckButton(hwnd);
      if (kind == WC_TABCONTROLW) CheckTabs(hwnd);
      if (kind == WC_COMBOBOXW) CheckCombo(hwnd);
    }
  }

 private:
  int Px(int pixels) const { return ScalePixels(pixels, dpi_); }
  void Fail(const std::wstring& text, const std::string& why) {
    problems_.push_back(language_ + " " + name_ + " \"" + Utf8FromUtf16(text) + "\": " + why);
  }
  static std::string Size(SIZE s) { return std::to_string(s.cx) + " x " + std::to_string(s.cy); }
  // The font, and `needed` inside `room`.
  void Fits(ControlText& measure, const std::wstring& text, SIZE needed, SIZE room) {
    const int floor = int(std::lround(kFontFloor.points * dpi_ / 72.0));
    if (measure.EmPixels() < floor)
      Fail(text, "font " + std::to_string(measure.EmPixels()) + " pixels high is below the floor of " +
                     std::to_string(floor));
    if (needed.cx > room.cx || needed.cy > room.cy)
      Fail(text, "needs " + Size(needed) + " pixels, has " + Size(room));
  }
  // How much of `hwnd` shows: its height up to the first sibling stacked
  // above it that covers its lower part (the credits picture over the
  // credits).
  static int ShownHeight(HWND hwnd) {
    const RECT place = PlaceInParent(hwnd);
    int height = place.bottom - place.top;
    for (HWND above = ::GetWindow(hwnd, GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV)) {
      if (!(::GetWindowLongPtrW(above, GWL_STYLE) & WS_VISIBLE)) continue;
      const RECT r = PlaceInParent(above);
      RECT both;
      if (::IntersectRect(&both, &r, &place) && r.top > place.top)
        height = std::min<int>(height, r.top - place.top);
    }
    return height;
  }

  void CheckLabel(HWND hwnd) {
    const std::wstring text = TextOf(hwnd);
    if (text.empty()) return;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR type = style & SS_TYPEMASK;
    // A static control wraps unless it centres vertically or is told not to.
    const bool one_line = (style & SS_CENTERIMAGE) || type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE;
    const UINT flags = DT_EXPANDTABS | (one_line ? DT_SINGLELINE : DT_WORDBREAK) |
                       (style & SS_NOPREFIX ? DT_NOPREFIX : 0);
    const RECT area = ClientRect(hwnd);
    ControlText measure(hwnd);
    Fits(measure, text, measure.Needed(text, flags, area.right),
         {area.right, std::min<LONG>(area.bottom, ShownHeight(hwnd))});
  }
  void CheckButton(HWND hwnd) {
    const std::wstring text = TextOf(hwnd);
    if (text.empty()) return;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    const RECT area = ClientRect(hwnd);
    ControlText measure(hwnd);
    if ((style & BS_TYPEMASK) == BS_GROUPBOX) {
      // The caption on the frame's top line, between two margins.
      Fits(measure, text, {Px(8) + measure.Advance(text) + Px(8), measure.LineHeight()},
           {area.right, area.bottom});
      return;
    }
    // The caption inside the bevel: 4 pixels each side, 2 above and below.
    const SIZE room = {area.right - Px(8), area.bottom - Px(4)};
    const UINT flags = style & BS_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE;
    Fits(measure, text, measure.Needed(text, flags, room.cx), room);
  }
  void CheckTabs(HWND hwnd) {
    const RECT strip = ClientRect(hwnd);
    ControlText measure(hwnd);
    const int count = int(::SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t caption[256] = {};
      TCITEMW item = {};
      item.mask = TCIF_TEXT;
      item.pszText = caption;
      item.cchTextMax = 256;
      ::SendMessageW(hwnd, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
      RECT tab = {};
      ::SendMessageW(hwnd, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&tab));
      // The caption inside its tab, the tab inside the strip on its one row.
      const std::wstring text = caption;
      const LONG beyond = std::max<LONG>(0, tab.right - strip.right);
      Fits(measure, text, {measure.Advance(text) + beyond, measure.LineHeight()},
           {tab.right - tab.left, tab.bottom - tab.top});
    }
    if (::SendMessageW(hwnd, TCM_GETROWCOUNT, 0, 0) > 1) Fail(L"", "the tabs take more than one row");
  }
  void CheckCombo(HWND hwnd) {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (!::GetComboBoxInfo(hwnd, &info)) {
      Fail(TextOf(hwnd), "no combo box information");
      return;
    }
    // Every text of the box in its text field (which has no margins).
    std::vector<std::wstring> texts = {TextOf(hwnd)};
    const int count = int(::SendMessageW(hwnd, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::wstring item(static_cast<std::size_t>(::SendMessageW(hwnd, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
      item.resize(static_cast<std::size_t>(
          ::SendMessageW(hwnd, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
      texts.push_back(item);
    }
    ControlText measure(hwnd);
    const SIZE room = {info.rcItem.right - info.rcItem.left, info.rcItem.bottom - info.rcItem.top};
    for (const std::wstring& text : texts)
      Fits(measure, text, {measure.Advance(text), measure.EmPixels()}, room);
  }

  std::string language_;
  int dpi_;
  std::string name_;  // the control being checked
  std::vector<std::string> problems_;
};

class CaptionsFitTest : public testing::Test {
 protected:
  // The window as a user starts it, in the language chosen now; hidden.
  std::unique_ptr<Form1> MakeForm() {
    return std::make_unique<Form1>(test::LoadTheme(scratch_.path()), std::string(SZ_ASSET_DIR) + "/");
  }
  static int Dpi() {
    ::HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kBaseDpi;
  }
  static std::string Report(const CaptionCheck& check) {
    std::string all;
    for (const std::string& line : check.problems()) all += line + "\n";
    return all;
  }

  test::TempFolder scratch_;
};

TEST_F(CaptionsFitTest, EveryCaptionFitsItsControlInEveryLanguage) {
  const std::vector<std::string> languages = test::BuiltLanguages();
  EXPECT_GT(languages.size(), 1u) << "no catalogue in " << ThisProgramFolder() << "locale";
  for (const std::string& language : languages) {
    test::InLanguage scope(language);
    std::unique_ptr<Form1> form = MakeForm();
    ASSERT_TRUE(form->hwnd());
    CaptionCheck check(language, Dpi());
    check.Check(form->controls());
    EXPECT_TRUE(check.problems().empty()) << Report(check);
  }
}

// The check sees a caption that outgrows its control, whichever kind.
TEST_F(CaptionsFitTest, TheCheckNamesTheControlTheLanguageAndTheText) {
  std::wstring long_text = L"Eine viel zu lange Beschriftung für dieses kleine Feld hier";
  HFONT tiny = ::CreateFontW(-5, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                             0, L"Tahoma");
  struct Case {
    const char* control;
    std::function<void(HWND)> lengthen;
    bool names_text;  // the report quotes long_text
  };
  auto set_text = [&](HWND w) { ::SetWindowTextW(w, long_text.c_str()); };
  const Case cases[] = {
      {"Label1", set_text, true},
      {"Label2", set_text, true},
      {"Command2", set_text, true},
      {"Frame1", set_text, true},
      {"Lines", set_text, true},
      {"TabStrip1",
       [&](HWND w) {
         TCITEMW item = {};
         item.mask = TCIF_TEXT;
         item.pszText = long_text.data();
         ::SendMessageW(w, TCM_SETITEMW, 2, reinterpret_cast<LPARAM>(&item));
       },
       true},
      {"Command1", [&](HWND w) { ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(tiny), FALSE); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    std::unique_ptr<Form1> form = MakeForm();
    const auto found = form->controls().find(c.control);
    ASSERT_NE(found, form->controls().end());
    c.lengthen(found->second);
    CaptionCheck check("xx", Dpi());
    check.Check(form->controls());
    ASSERT_FALSE(check.problems().empty());
    const std::string& line = check.problems().front();
    EXPECT_EQ(line.rfind("xx ", 0), 0u) << line;
    EXPECT_NE(line.find(std::string(" ") + c.control + " "), std::string::npos) << line;
    if (c.names_text) {
      EXPECT_NE(line.find(Utf8FromUtf16(long_text)), std::string::npos) << line;
    }
  }
  ::DeleteObject(tiny);
}

}  // namespace
}  // namespace sz
