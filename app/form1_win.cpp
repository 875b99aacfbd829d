#include "app/form1_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "app/phone_view_win.h"
#include "os/process.h"
#include "os/translate.h"
#include "os/win32_win.h"

namespace sz {
namespace {

const wchar_t kFormClass[] = L"SkinwrightZorbForm1";
const wchar_t kPictureClass[] = L"SkinwrightZorbPicture";
// Posted to the form when a combo box's list chose an item: the box's text
// is the item's only once the notification has returned.
constexpr UINT kOptionChosen = WM_APP + 1;
// Not WS_CLIPCHILDREN: a group box paints only its edge and caption, and its
// inside is the window's own background.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// Controls share one line end: the platform's controls break lines at CR LF.
std::wstring ControlText(const std::string& utf8) {
  std::wstring text;
  for (wchar_t c : Utf16FromUtf8(utf8)) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

std::string WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), int(text.size()))));
  return Utf8FromUtf16(text);
}

// A top-down 32-bit DIB of `image`: the platform reads blue, green, red, pad
// from each little-endian word, where the image keeps 0x00BBGGRR.
struct Dib {
  BITMAPINFO info = {};
  std::vector<std::uint32_t> pixels;
};
Dib ToDib(const Image& image) {
  Dib dib;
  dib.info.bmiHeader.biSize = sizeof dib.info.bmiHeader;
  dib.info.bmiHeader.biWidth = image.width;
  dib.info.bmiHeader.biHeight = -image.height;
  dib.info.bmiHeader.biPlanes = 1;
  dib.info.bmiHeader.biBitCount = 32;
  dib.info.bmiHeader.biCompression = BI_RGB;
  dib.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Colour c = image.At(x, y);
      dib.pixels.push_back(static_cast<std::uint32_t>(RedOf(c)) << 16 | GreenOf(c) << 8 | BlueOf(c));
    }
  return dib;
}

// Paints `image` into `to`, stretched to it (one to one at 96 dpi).
void PaintImage(::HDC dc, const Image& image, const RECT& to) {
  if (image.empty()) return;
  const Dib dib = ToDib(image);
  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, 0, 0, image.width,
                  image.height, dib.pixels.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
}

// Text measured in the fonts the window uses, on a screen context. `font_of`
// hands out the window's fonts, which it keeps: the fonts measured are the
// ones the controls get.
class GdiMeasure : public TextMeasure {
 public:
  explicit GdiMeasure(std::function<HFONT(const FontFit&)> font_of)
      : font_of_(std::move(font_of)) {
    dc_ = ::CreateCompatibleDC(nullptr);
  }
  ~GdiMeasure() override {
    // The context's own font back before it goes.
    if (original_) ::SelectObject(dc_, original_);
    ::DeleteDC(dc_);
  }
  PixelSize Needed(const FontFit& fit, const std::string& text, int wrap_width) override {
    Select(fit);
    const std::wstring wide = ControlText(text);
    RECT r = {0, 0, wrap_width > 0 ? wrap_width : 10000, 10000};
    ::DrawTextW(dc_, wide.c_str(), int(wide.size()), &r,
                DT_CALCRECT | DT_NOPREFIX | (wrap_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    return {r.right - r.left, r.bottom - r.top};
  }
  int Advance(const FontFit& fit, const std::string& text) override {
    Select(fit);
    const std::wstring wide = Utf16FromUtf8(text);
    SIZE size = {};
    ::GetTextExtentPoint32W(dc_, wide.c_str(), int(wide.size()), &size);
    return size.cx;
  }

 private:
  void Select(const FontFit& fit) {
    const ::HGDIOBJ was = ::SelectObject(dc_, font_of_(fit));
    if (!original_) original_ = was;
  }
  std::function<HFONT(const FontFit&)> font_of_;
  ::HDC dc_;
  ::HGDIOBJ original_ = nullptr;
};

// A common dialog's filter: "description NUL patterns NUL" for each entry,
// then the one more NUL that c_str() adds.
std::wstring DialogFilter(std::span<const FileFilter> filters) {
  std::wstring text;
  for (const FileFilter& f : filters) {
    text += Utf16FromUtf8(f.description);
    text += L'\0';
    text += Utf16FromUtf8(f.patterns);
    text += L'\0';
  }
  return text;
}

// `text` broken at spaces into lines no wider than `width`, greedily; a word
// wider than that stands on a line of its own.
std::string WrapLines(const std::string& text, int width, const FontFit& fit, TextMeasure& measure) {
  std::string lines, line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && measure.Needed(fit, longer, 0).width > width) {
      lines += line + "\n";
      line = word;
    } else {
      line = longer;
    }
    start = end + 1;
  }
  return lines + line;
}


// The desktop's message font, the face every dialog uses.
LOGFONTW MessageFont() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    LOGFONTW fallback = {};
    fallback.lfHeight = -11;
    ::lstrcpyW(fallback.lfFaceName, L"Tahoma");
    return fallback;
  }
  return metrics.lfMessageFont;
}

// A modal dialog built in memory: a template with no item of its own (the
// controls are made when it opens), so no resource file is needed.
struct alignas(4) EmptyDialogTemplate {
  DLGTEMPLATE dialog;
  WORD menu, window_class, title;  // none, the dialog class, no title yet
};

// The message box for a message with details: the text, the details in a
// scrollable read-only box below it, OK and, when offered, Open Folder. Laid
// out in pixels at the form's dpi, in the form's font.
class DetailsDialog {
 public:
  // IDOK when closed, kOpenFolder when the folder was asked for.
  static constexpr int kOpenFolder = 100;
  static INT_PTR Show(HWND owner, const Message& message, int dpi, HFONT font) {
    EmptyDialogTemplate empty = {};
    empty.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DetailsDialog dialog(message, dpi, font);
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &empty.dialog, owner, Proc,
                                     reinterpret_cast<LPARAM>(&dialog));
  }

 private:
  enum : int { kText = 101, kDetails = 102, kIcon = 103 };
  DetailsDialog(const Message& message, int dpi, HFONT font)
      : message_(message), dpi_(dpi), font_(font) {}

  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      ::SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
      reinterpret_cast<DetailsDialog*>(lparam)->Build(hwnd);
      return FALSE;  // the focus is set
    }
    if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
      const int id = LOWORD(wparam);
      if (id == IDOK || id == IDCANCEL || id == kOpenFolder) {
        ::EndDialog(hwnd, id == kOpenFolder ? kOpenFolder : IDOK);
        return TRUE;
      }
    }
    return FALSE;
  }

  HWND Add(HWND dialog, const wchar_t* window_class, const std::wstring& text, DWORD style,
           int id, RECT at) {
    HWND control = ::CreateWindowExW(
        window_class == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, window_class, text.c_str(),
        WS_CHILD | WS_VISIBLE | style, at.left, at.top, at.right - at.left, at.bottom - at.top,
        dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
        nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  }

  void Build(HWND dialog) {
    auto px = [this](int pixels) { return ScalePixels(pixels, dpi_); };
    ::SetWindowTextW(dialog, Utf16FromUtf8(Tr(kMessageTitle)).c_str());
    RECT work = {0, 0, 1024, 768};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int margin = px(11), gap = px(7);
    const int width = std::min<int>(px(520), work.right - work.left - px(40));
    const int icon = ::GetSystemMetrics(SM_CXICON);
    // The text beside the icon, as high as it needs, up to a third of the
    // desktop: the whole story is in the box below it.
    const int text_left = margin + icon + gap, text_width = width - text_left - margin;
    const std::wstring text = ControlText(message_.text);
    RECT needed = {0, 0, text_width, 0};
    ::HDC dc = ::GetDC(dialog);
    ::HGDIOBJ old = ::SelectObject(dc, font_);
    ::DrawTextW(dc, text.c_str(), int(text.size()), &needed,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    ::SelectObject(dc, old);
    ::ReleaseDC(dialog, dc);
    const int third = (work.bottom - work.top) / 3;
    const int text_height = std::min<int>(std::max<int>(needed.bottom, icon), third);
    int y = margin;
    HWND picture = Add(dialog, L"STATIC", L"", SS_ICON, kIcon, {margin, y, margin + icon, y + icon});
    ::SendMessageW(picture, STM_SETICON,
                   reinterpret_cast<WPARAM>(::LoadIconW(
                       nullptr, message_.failure ? IDI_WARNING : IDI_INFORMATION)),
                   0);
    Add(dialog, L"STATIC", text, SS_LEFT | SS_NOPREFIX, kText,
        {text_left, y, text_left + text_width, y + text_height});
    y += text_height + gap;
    const int details_height = std::min(px(200), third);
    HWND details = Add(dialog, L"EDIT", L"",
                       ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL |
                           WS_HSCROLL | WS_TABSTOP,
                       kDetails, {margin, y, width - margin, y + details_height});
    // No limit: the platform's default stops at 32K characters.
    ::SendMessageW(details, EM_SETLIMITTEXT, 0, 0);
    ::SetWindowTextW(details, ControlText(message_.details).c_str());
    y += details_height + gap;
    // The buttons at the bottom right, OK rightmost; a caption wider than
    // the platform's 75 pixels widens its button.
    const std::wstring ok_text = Utf16FromUtf8(Tr("OK"));
    const std::wstring open_text = Utf16FromUtf8(Tr("Open Folder"));
    auto button_width = [&](const std::wstring& caption) {
      SIZE size = {};
      ::HDC button_dc = ::GetDC(dialog);
      ::HGDIOBJ before = ::SelectObject(button_dc, font_);
      ::GetTextExtentPoint32W(button_dc, caption.c_str(), int(caption.size()), &size);
      ::SelectObject(button_dc, before);
      ::ReleaseDC(dialog, button_dc);
      return std::max<int>(px(75), size.cx + px(16));
    };
    const int button_height = px(23);
    const int ok_width = button_width(ok_text);
    int x = width - margin - ok_width;
    HWND ok = Add(dialog, L"BUTTON", ok_text, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK,
                  {x, y, x + ok_width, y + button_height});
    if (!message_.open_folder.empty()) {
      const int open_width = button_width(open_text);
      x -= open_width + gap;
      Add(dialog, L"BUTTON", open_text, BS_PUSHBUTTON | WS_TABSTOP, kOpenFolder,
          {x, y, x + open_width, y + button_height});
    }
    y += button_height + margin;
    // The frame around that client area, centred over the owner.
    RECT frame = {0, 0, width, y};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int frame_width = frame.right - frame.left, frame_height = frame.bottom - frame.top;
    RECT owner = work;
    if (HWND parent = ::GetWindow(dialog, GW_OWNER)) ::GetWindowRect(parent, &owner);
    int left = (owner.left + owner.right - frame_width) / 2;
    int top = (owner.top + owner.bottom - frame_height) / 2;
    left = std::max<int>(work.left, std::min<int>(left, work.right - frame_width));
    top = std::max<int>(work.top, std::min<int>(top, work.bottom - frame_height));
    ::SetWindowPos(dialog, nullptr, left, top, frame_width, frame_height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetFocus(ok);
  }

  const Message& message_;
  int dpi_;
  HFONT font_;
};

}  // namespace

Form1::Form1(std::unique_ptr<Theme> theme, const std::string& asset_folder,
             const std::string& settings_path)
    : asset_folder_(asset_folder) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  {
    ::HDC screen = ::GetDC(nullptr);
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (dpi_ <= 0) dpi_ = kBaseDpi;
  }

  WNDCLASSEXW form_class = {};
  form_class.cbSize = sizeof form_class;
  form_class.lpfnWndProc = WindowProc;
  form_class.hInstance = instance;
  // The program's icon (ICON 1 of cmake/program.rc.in) in the sizes the
  // system draws; shared, so never destroyed.
  form_class.hIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
      ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED));
  form_class.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
      ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  icon_ = form_class.hIcon;  // the phone view's too
  form_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form_class.lpszClassName = kFormClass;
  ::RegisterClassExW(&form_class);
  WNDCLASSEXW picture_class = {};
  picture_class.cbSize = sizeof picture_class;
  picture_class.lpfnWndProc = PictureProc;
  picture_class.hInstance = instance;
  picture_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  picture_class.lpszClassName = kPictureClass;
  ::RegisterClassExW(&picture_class);

  // Fixed single border, no minimise or maximise box; the client area is
  // the layout's, at this dpi.
  RECT frame = {0, 0, TwipsToPixels(kClientWidth, dpi_), TwipsToPixels(kClientHeight, dpi_)};
  ::AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
  hwnd_ = ::CreateWindowExW(0, kFormClass, Utf16FromUtf8(Tr(kForm1Caption)).c_str(), kFormStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, instance, this);
  // The form has no menu bar: About is in the system menu too.
  if (HMENU system = ::GetSystemMenu(hwnd_, FALSE)) {
    ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    // The screen menu's entry for it, with its shortcut.
    const auto entry = std::find_if(kViewMenu.begin(), kViewMenu.end(), [](const ViewMenuEntry& e) {
      return e.action == ViewAction::kAbout;
    });
    const std::wstring about = Utf16FromUtf8(MenuText(*entry));
    ::AppendMenuW(system, MF_STRING, kAboutCommand, about.c_str());
  }
  FormLogic::Seams seams;
  seams.settings_path = settings_path;
  // Form1 is the program's own window: the Open dialog starts in the user's
  // pictures the first time.
  seams.pictures_folder = UserPicturesFolder();
  logic_ = std::make_unique<FormLogic>(std::move(theme), static_cast<FormView&>(*this), seams);

  // The dialogs' font, the desktop's message font; a text that does not fit
  // its box gets its own, narrower or smaller.
  const LOGFONTW base = MessageFont();
  const double points = base.lfHeight < 0 ? -base.lfHeight * 72.0 / dpi_ : 0;
  GdiMeasure measure([this](const FontFit& fit) { return FontFor(fit); });
  const FormFonts fonts = FitFonts(points, dpi_, measure);
  font_ = FontFor(fonts.window);
  BuildControls(asset_folder, fonts, measure);
  ::DragAcceptFiles(hwnd_, TRUE);
}

Form1::~Form1() {
  phone_view_.reset();  // it follows the theme and shows this window's icon
  // The theme (in logic_) outlives the child windows by a moment: stop its
  // surfaces calling into children that are gone.
  for (auto& picture : pictures_)
    if (picture->surface) picture->surface->listener = nullptr;
  if (hwnd_) ::DestroyWindow(hwnd_);
  for (auto& [fit, font] : fonts_) ::DeleteObject(font);
}

HFONT Form1::FontFor(const FontFit& fit) {
  HFONT& font = fonts_[{fit.points, fit.stretch}];
  if (!font) font = MakeFont(fit);
  return font;
}

HFONT Form1::MakeFont(const FontFit& fit) const {
  LOGFONTW font = MessageFont();
  font.lfHeight = -static_cast<LONG>(std::lround(fit.points * dpi_ / 72.0));
  font.lfWidth = 0;
  if (fit.stretch != 100) {
    // The face's own average width, narrowed: the platform condenses a
    // scalable face to the width asked for.
    HFONT natural = ::CreateFontIndirectW(&font);
    ::HDC dc = ::CreateCompatibleDC(nullptr);
    ::HGDIOBJ old = ::SelectObject(dc, natural);
    TEXTMETRICW metrics = {};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(natural);
    font.lfWidth = std::max<LONG>(1, metrics.tmAveCharWidth * fit.stretch / 100);
  }
  return ::CreateFontIndirectW(&font);
}

void Form1::BuildControls(const std::string& asset_folder, const FormFonts& fonts,
                          TextMeasure& measure) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const PixelRect frame = Pixels(kFrame1, dpi_);
  int id = 100;
  for (const Control& c : Form1Controls(logic_->theme(), asset_folder)) {
    PixelRect at = Pixels(c.place, dpi_);
    if (c.in_frame) {
      at.left += frame.left;
      at.top += frame.top;
    }
    // A wrapping caption is broken into lines here, where the font was
    // measured to fit: the platform's own wrapping may break a line early.
    const FontFit fit = fonts.Of(c.name);
    const std::wstring text = ControlText(
        c.kind == ControlKind::kButton && c.wrap
            ? WrapLines(c.text, at.width - ScalePixels(8, dpi_), fit, measure)
            : c.text);
    // Every child clips its overlapping siblings, so the stacking order is
    // what shows.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (c.takes_focus ? WS_TABSTOP : 0);
    const wchar_t* window_class = nullptr;
    Picture* picture = nullptr;
    switch (c.kind) {
      case ControlKind::kLabel:
        window_class = L"STATIC";
        style |= SS_NOPREFIX |
                 (c.align == TextAlign::kRightMiddle ? SS_RIGHT | SS_CENTERIMAGE : SS_LEFT);
        break;
      case ControlKind::kSurface:
      case ControlKind::kPicture:
        window_class = kPictureClass;
        pictures_.push_back(std::make_unique<Picture>());
        picture = pictures_.back().get();
        picture->surface = c.surface;
        picture->image = c.picture;
        picture->dpi = dpi_;
        if (c.surface) {
          at.width = ScalePixels(c.surface->outer_width(), dpi_);
          at.height = ScalePixels(c.surface->outer_height(), dpi_);
          for (int p = 1; p <= kPaletteCount; ++p)
            if (c.surface == &logic_->theme().screen(p)) picture->screen_of = this;
        }
        break;
      case ControlKind::kFrame:
        window_class = L"BUTTON";
        style |= BS_GROUPBOX;
        break;
      case ControlKind::kButton:
        window_class = L"BUTTON";
        style |= BS_PUSHBUTTON | (c.wrap ? BS_MULTILINE : 0);
        break;
      case ControlKind::kTabStrip:
        window_class = WC_TABCONTROLW;
        break;
      case ControlKind::kCombo:
        window_class = WC_COMBOBOXW;
        style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
        break;
    }
    // A drop-down combo box's height includes its open list.
    const int height = c.kind == ControlKind::kCombo
                           ? at.height + ScalePixels(16, dpi_) * int(c.items.size() + 1)
                           : at.height;
    HWND child = ::CreateWindowExW(0, window_class, text.c_str(), style, at.left, at.top, at.width,
                                   height, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   instance, picture);
    // Each new control lies above those before it.
    ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(fit)), FALSE);
    commands_[id++] = c.command;
    if (std::string(c.name) != "pWindow") by_name_[c.name] = child;
    for (int p = 1; p <= kPaletteCount; ++p)
      if (c.surface == &logic_->theme().screen(p)) screens_[p - 1] = child;

    if (c.kind == ControlKind::kTabStrip) {
      // Tabs as wide as their captions plus the margins, so four fit: no
      // wider minimum.
      ::SendMessageW(child, TCM_SETMINTABWIDTH, 0, 0);
      ::SendMessageW(child, TCM_SETPADDING, 0,
                     MAKELPARAM(ScalePixels(kTabMargins / 2, dpi_), ScalePixels(3, dpi_)));
      for (std::size_t i = 0; i < c.items.size(); ++i) {
        std::wstring caption = Utf16FromUtf8(c.items[i]);
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        ::SendMessageW(child, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      }
    }
    if (c.kind == ControlKind::kCombo) {
      for (const std::string& item : c.items)
        ::SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16FromUtf8(item).c_str()));
      ::SetWindowTextW(child, text.c_str());
      // The closed box as high as the layout says: its height follows the
      // selection field's.
      RECT closed;
      ::GetWindowRect(child, &closed);
      const LRESULT field = ::SendMessageW(child, CB_GETITEMHEIGHT, WPARAM(-1), 0);
      const LRESULT wanted = field + at.height - (closed.bottom - closed.top);
      if (field > 0 && wanted > 0) ::SendMessageW(child, CB_SETITEMHEIGHT, WPARAM(-1), wanted);
      // The text field beside the drop-down button is narrow: no margins
      // inside it.
      COMBOBOXINFO info = {};
      info.cbSize = sizeof info;
      if (::GetComboBoxInfo(child, &info) && info.hwndItem)
        ::SendMessageW(info.hwndItem, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
    if (picture && picture->screen_of) {
      // The screen's tooltip says how to move and zoom the picture.
      if (!tooltip_)
        tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                     hwnd_, nullptr, instance, nullptr);
      std::wstring tip = Utf16FromUtf8(Tr(kScreenTooltip));
      TOOLINFOW tool = {};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = hwnd_;
      tool.uId = reinterpret_cast<UINT_PTR>(child);
      tool.lpszText = tip.data();
      ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ScalePixels(400, dpi_));
      ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    if (c.surface) {
      c.surface->listener = [this, child, dpi = dpi_](Surface& s, Surface::Event e) {
        switch (e) {
          case Surface::Event::kRefresh:
            ::InvalidateRect(child, nullptr, FALSE);
            break;
          case Surface::Event::kBringToFront:
            ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            ::InvalidateRect(child, nullptr, FALSE);
            // The focus stays on the screen in front (Ctrl+Tab on a screen).
            if (HWND focus = ::GetFocus(); focus != child && IsScreen(focus) && IsScreen(child))
              ::SetFocus(child);
            break;
          case Surface::Event::kResize:
            ::SetWindowPos(child, nullptr, 0, 0, ScalePixels(s.outer_width(), dpi),
                           ScalePixels(s.outer_height(), dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            ::InvalidateRect(child, nullptr, FALSE);
            break;
        }
      };
    }
  }
  last_focus_ = by_name_.at(kFocusOrder[0]);
}

LRESULT CALLBACK Form1::PictureProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* picture = reinterpret_cast<Picture*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (picture && picture->screen_of &&
      picture->screen_of->ScreenEvent(hwnd, *picture, message, wparam, lparam))
    return 0;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(hwnd, nullptr, FALSE);  // the frame shows the focus
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      ::HDC dc = ::BeginPaint(hwnd, &paint);
      RECT all;
      ::GetClientRect(hwnd, &all);
      if (picture && picture->surface) {
        // The flat frame: one black pixel (scaled) all round, in the
        // highlight colour while the screen has the focus; inside it the
        // drawn image as it is now, whether or not it was refreshed yet.
        const bool focused = picture->screen_of && ::GetFocus() == hwnd;
        ::FillRect(dc, &all,
                   focused ? ::GetSysColorBrush(COLOR_HIGHLIGHT)
                           : static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        const int edge = std::max(1, ScalePixels(1, picture->dpi));
        RECT inside = {edge, edge, all.right - edge, all.bottom - edge};
        ::FillRect(dc, &inside, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        // A palette screen as the logic shows it (Phone colours).
        const Image& drawn = picture->screen_of ? picture->screen_of->logic_->Shown(*picture->surface)
                                                : picture->surface->drawn();
        RECT to = {edge, edge, edge + ScalePixels(drawn.width, picture->dpi),
                   edge + ScalePixels(drawn.height, picture->dpi)};
        PaintImage(dc, drawn, to);
      } else {
        ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
        if (picture) {
          RECT to = {0, 0, ScalePixels(picture->image.width, picture->dpi),
                     ScalePixels(picture->image.height, picture->dpi)};
          PaintImage(dc, picture->image, to);
        }
      }
      ::EndPaint(hwnd, &paint);
      return 0;
    }
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

bool Form1::ScreenEvent(HWND hwnd, const Picture&, UINT message, WPARAM wparam, LPARAM lparam) {
  auto client_at = [&](LPARAM l) {
    return POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  };
  // From the screen's own pixels to the form's client area, where the logic
  // counts.
  auto form_at = [&](LPARAM l) {
    POINT p = client_at(l);
    ::MapWindowPoints(hwnd, hwnd_, &p, 1);
    return p;
  };
  switch (message) {
    case WM_LBUTTONDOWN: {
      ::SetFocus(hwnd);
      ::SetCapture(hwnd);
      const POINT p = form_at(lparam);
      logic_->ScreenPress(p.x, p.y, dpi_);
      return true;
    }
    case WM_MOUSEMOVE:
      if (::GetCapture() != hwnd || !(wparam & MK_LBUTTON)) return false;
      {
        const POINT p = form_at(lparam);
        logic_->ScreenDrag(p.x, p.y, dpi_);
      }
      return true;
    case WM_LBUTTONUP:
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      logic_->ScreenRelease();
      return true;
    case WM_CAPTURECHANGED:
      logic_->ScreenRelease();
      return true;
    // Keys reach the logic in PreTranslate, before the screen sees them.
    case WM_CONTEXTMENU:
      if (lparam == -1)  // from the keyboard
        ShowScreenMenu();
      else
        ScreenMenuAt(client_at(lparam));  // desktop pixels
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK Form1::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* form = static_cast<Form1*>(create->lpCreateParams);
    form->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<Form1*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!form || !form->logic_) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  return form->Handle(message, wparam, lparam);
}

LRESULT Form1::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const HWND control = reinterpret_cast<HWND>(lparam);
      if (control && (control == by_name_.at("Lines") || control == by_name_.at("wallpaper"))) {
        // Typed, or chosen from the list (told once the text is the item's).
        if (HIWORD(wparam) == CBN_EDITCHANGE) logic_->OptionsEdited();
        if (HIWORD(wparam) == CBN_SELCHANGE) ::PostMessageW(hwnd_, kOptionChosen, 0, 0);
        return 0;
      }
      const auto it = commands_.find(LOWORD(wparam));
      if (HIWORD(wparam) == BN_CLICKED && it != commands_.end() && control) {
        logic_->Run(it->second);
        return 0;
      }
      break;
    }
    case kOptionChosen:
      logic_->OptionsEdited();
      return 0;
    case WM_NOTIFY: {
      // The tab strip: the selection moved, by a click or an arrow key.
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      const auto it = commands_.find(static_cast<int>(header->idFrom));
      if (header->code == TCN_SELCHANGE && it != commands_.end()) {
        logic_->Run(it->second);
        return 0;
      }
      break;
    }
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wparam);
      POINT at = {};
      ::DragQueryPoint(drop, &at);
      std::vector<std::string> items;
      const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), UINT(path.size())));
        items.push_back(Utf8FromUtf16(path));
      }
      ::DragFinish(drop);
      logic_->Drop(at.x, at.y, dpi_, items);
      return 0;
    }
    case WM_SETCURSOR:
      if (busy_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // The focus comes back to where it was when the window is left.
      if (LOWORD(wparam) == WA_INACTIVE) {
        if (HWND focus = ::GetFocus(); focus && ::IsChild(hwnd_, focus)) last_focus_ = focus;
      } else if (last_focus_) {
        ::SetFocus(last_focus_);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // The system menu's own entry (the low four bits are the platform's).
      if ((wparam & 0xFFF0) == kAboutCommand) {
        logic_->ShowAbout();
        return 0;
      }
      break;
    case WM_CLOSE:
      // The close box, Alt+F4 and Ctrl+Q alike; unsaved changes ask first.
      if (!logic_->MayClose()) return 0;
      logic_->WindowClosing();
      phone_view_.reset();
      ::DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      hwnd_ = nullptr;
      return 0;
  }
  return ::DefWindowProcW(hwnd_, message, wparam, lparam);
}

bool Form1::PreTranslate(const MSG& msg) {
  if (!hwnd_ || !(msg.hwnd == hwnd_ || ::IsChild(hwnd_, msg.hwnd))) return false;
  const bool key_down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  // The screen's keys are the screen's and the tab strip's.
  const bool screen_keys = IsScreen(msg.hwnd) || msg.hwnd == by_name_.at("TabStrip1");
  if (key_down) {
    const FormKey key = FormKeyOf(msg.wParam);
    // Taken before the control with the focus (a combo box's text) sees it,
    // and before it becomes a character; Ctrl+Tab before the focus moves.
    // Bit 30: the key was down already (a repeat).
    if (logic_->Shortcut(key, (msg.lParam >> 30) & 1)) return true;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) {
      MoveFocus(::GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
      return true;
    }
    if (screen_keys && logic_->ScreenKey(key)) return true;
  }
  // The Menu key opened the menu as it went down: its release would open it
  // again (the platform's WM_CONTEXTMENU).
  if (msg.message == WM_KEYUP && msg.wParam == VK_APPS && screen_keys) return true;
  if (msg.message == WM_MOUSEWHEEL) {
    // The platform sends the wheel to the control with the focus. While a
    // combo box's list is open the list holds the mouse: it scrolls itself.
    if (HWND capture = ::GetCapture(); capture && capture != hwnd_ && !::IsChild(hwnd_, capture))
      return false;
    POINT at = {static_cast<short>(LOWORD(msg.lParam)),  // on the desktop
                static_cast<short>(HIWORD(msg.lParam))};
    ::ScreenToClient(hwnd_, &at);
    if (const char* control = logic_->Wheel(at.x, at.y, dpi_, GET_WHEEL_DELTA_WPARAM(msg.wParam)))
      ::SendMessageW(by_name_.at(control), WM_MOUSEWHEEL, msg.wParam, msg.lParam);
    return true;
  }
  return false;
}

void Form1::MoveFocus(int step) {
  const int count = int(kFocusOrder.size());
  HWND focus = ::GetFocus();
  int at = -1;
  // "pWindow" is whichever screen lies in front.
  const auto control = [this](int i) {
    return std::string(kFocusOrder[i]) == "pWindow" ? SelectedScreen() : by_name_.at(kFocusOrder[i]);
  };
  for (int i = 0; i < count; ++i) {
    HWND c = control(i);
    if (focus == c || ::IsChild(c, focus) ||
        (IsScreen(focus) && std::string(kFocusOrder[i]) == "pWindow"))
      at = i;
  }
  const int next = at < 0 ? 0 : (at + step + count) % count;
  ::SetFocus(control(next));
}

void Form1::ScreenMenuAt(POINT at) {
  HMENU menu = ::CreatePopupMenu();
  const UINT state = logic_->ScreenPlaceable() ? MF_ENABLED : MF_GRAYED;
  for (std::size_t i = 0; i < kPlaceMenu.size(); ++i)
    ::AppendMenuW(menu, MF_STRING | state, i + 1, Utf16FromUtf8(MenuText(kPlaceMenu[i])).c_str());
  // Undo and redo, the display choices, the phone view and Save SIS as, each
  // with its shortcut shown beside it; their ids follow kViewMenuFirstId.
  constexpr UINT_PTR kViewMenuFirstId = 100;
  for (std::size_t i = 0; i < kViewMenu.size(); ++i) {
    const ViewMenuEntry& entry = kViewMenu[i];
    if (entry.separator_before) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    const UINT checked = logic_->ViewActionChecked(entry.action) ? MF_CHECKED : MF_UNCHECKED;
    const UINT enabled = logic_->ViewActionEnabled(entry.action) ? MF_ENABLED : MF_GRAYED;
    ::AppendMenuW(menu, MF_STRING | checked | enabled, kViewMenuFirstId + i,
                  Utf16FromUtf8(MenuText(entry)).c_str());
  }
  const int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x,
                                      at.y, 0, hwnd_, nullptr);
  ::DestroyMenu(menu);
  const auto view_index = static_cast<std::size_t>(chosen) - kViewMenuFirstId;
  if (chosen >= static_cast<int>(kViewMenuFirstId) && view_index < kViewMenu.size())
    logic_->RunViewAction(kViewMenu[view_index].action);
  else if (chosen > 0 && static_cast<std::size_t>(chosen) <= kPlaceMenu.size())
    logic_->ScreenMenu(kPlaceMenu[static_cast<std::size_t>(chosen - 1)].mode);
}

void Form1::ShowScreenMenu() {
  HWND screen = SelectedScreen();
  RECT r;
  ::GetClientRect(screen, &r);
  POINT at = {r.right / 2, r.bottom / 2};
  ::ClientToScreen(screen, &at);
  ScreenMenuAt(at);
}

HWND Form1::SelectedScreen() const {
  return screens_[static_cast<std::size_t>(logic_->SelectedPalette() - 1)];
}

bool Form1::IsScreen(HWND hwnd) const {
  return hwnd && std::find(screens_.begin(), screens_.end(), hwnd) != screens_.end();
}

void Form1::SelectTab(int index) {
  ::SendMessageW(by_name_.at("TabStrip1"), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Form1::CloseWindow() { ::PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

void Form1::ShowPhoneView() {
  if (!phone_view_) phone_view_ = std::make_unique<PhoneViewWin>(*logic_, asset_folder_, icon_);
  phone_view_->ShowInFront();
}

std::string Form1::AskFileToOpen(const OpenDialogRequest& request) {
  const std::wstring filter = DialogFilter(request.filters);
  const std::wstring title = Utf16FromUtf8(request.title);
  const std::wstring folder = Utf16FromUtf8(request.start_folder);
  std::wstring file(32768, L'\0');  // starts empty every time
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = hwnd_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = DWORD(request.selected_filter + 1);  // counted from 1
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = DWORD(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // The current folder stays the program's, as start-up set it.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameW(&dialog)) return {};
  file.resize(file.find(L'\0'));
  return Utf8FromUtf16(file);
}

std::string Form1::AskFileToSave(const SaveDialogRequest& request) {
  const std::wstring filter = DialogFilter({&request.filter, 1});
  const std::wstring title = Utf16FromUtf8(request.title);
  const std::wstring folder = Utf16FromUtf8(request.start_folder);
  std::wstring file = Utf16FromUtf8(request.file_name);
  file.resize(32768, L'\0');  // the name offered, then room for the chosen one
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = hwnd_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = DWORD(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrDefExt = L"sis";
  // It asks before it replaces a file; the current folder stays the
  // program's.
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER |
                 OFN_HIDEREADONLY;
  if (!::GetSaveFileNameW(&dialog)) return {};
  file.resize(file.find(L'\0'));
  return Utf8FromUtf16(file);
}

namespace {

using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Comctl32 version 6 alone has task dialogs, and only with the manifest the
// first start writes: looked up by name, so the program runs without.
TaskDialogFunction FindTaskDialog() {
  HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
  return comctl ? reinterpret_cast<TaskDialogFunction>(
                      reinterpret_cast<void*>(::GetProcAddress(comctl, "TaskDialogIndirect")))
                : nullptr;
}

}  // namespace

CloseAnswer Form1::AskSaveBeforeClose(const std::string& question) {
  const std::wstring title = Utf16FromUtf8(Tr(kMessageTitle));
  const TaskDialogFunction task_dialog = FindTaskDialog();
  if (task_dialog) {
    constexpr int kSaveId = 100, kDontSaveId = 101;
    const std::wstring save = Utf16FromUtf8(Tr(kCloseSaveCaption));
    const std::wstring dont_save = Utf16FromUtf8(Tr(kCloseDontSaveCaption));
    const std::wstring cancel = Utf16FromUtf8(Tr(kCloseCancelCaption));
    const TASKDIALOG_BUTTON buttons[] = {
        {kSaveId, save.c_str()}, {kDontSaveId, dont_save.c_str()}, {IDCANCEL, cancel.c_str()}};
    // The question's first paragraph is the main instruction, the rest the
    // content below it.
    const std::size_t gap = question.find("\n\n");
    const std::wstring instruction = Utf16FromUtf8(question.substr(0, gap));
    const std::wstring content =
        gap == std::string::npos ? std::wstring() : ControlText(question.substr(gap + 2));
    TASKDIALOGCONFIG config = {};
    config.cbSize = sizeof config;
    config.hwndParent = hwnd_;
    // Escape and the close box cancel.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszMainInstruction = instruction.c_str();
    config.pszContent = content.empty() ? nullptr : content.c_str();
    config.cButtons = UINT(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = kSaveId;
    int chosen = IDCANCEL;
    if (SUCCEEDED(task_dialog(&config, &chosen, nullptr, nullptr)))
      return chosen == kSaveId       ? CloseAnswer::kSave
             : chosen == kDontSaveId ? CloseAnswer::kDontSave
                                     : CloseAnswer::kCancel;
  }
  // The message box's own captions, with the text saying what they mean.
  const std::string text =
      question + "\n\n" +
      // Translators: under the close question in a box whose buttons are the
      // system's Yes, No and Cancel; {1} and {2} are the close question's buttons.
      Tr("Yes: {1}. No: {2}.", {Tr(kCloseSaveCaption), Tr(kCloseDontSaveCaption)});
  switch (CentredMessageBox(text, Tr(kMessageTitle), MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
      return CloseAnswer::kSave;
    case IDNO:
      return CloseAnswer::kDontSave;
    default:
      return CloseAnswer::kCancel;
  }
}

void Form1::ShowMessage(const Message& message) { ShowBox(message, Tr(kMessageTitle)); }

int Form1::ShowAbout(const AboutBox& about) {
  const TaskDialogFunction task_dialog = FindTaskDialog();
  if (!task_dialog) {
    ShowBox(about.message, Tr(kAboutTitle));
    return about.chosen;
  }
  const std::wstring title = Utf16FromUtf8(Tr(kAboutTitle));
  const std::wstring content = ControlText(about.message.text);
  const std::wstring open_caption = Utf16FromUtf8(Tr("Open Folder"));
  constexpr int kOpenId = 100, kFirstLanguageId = 200;
  std::vector<std::wstring> names;
  for (const LanguageChoice& choice : about.languages) names.push_back(Utf16FromUtf8(choice.name));
  std::vector<TASKDIALOG_BUTTON> radios;
  for (std::size_t i = 0; i < names.size(); ++i)
    radios.push_back({kFirstLanguageId + int(i), names[i].c_str()});
  const TASKDIALOG_BUTTON open = {kOpenId, open_caption.c_str()};
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof config;
  config.hwndParent = hwnd_;
  // Escape and the close box close it as OK does.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszContent = content.c_str();
  const bool offer = !about.message.open_folder.empty();
  config.cButtons = offer ? 1 : 0;
  config.pButtons = offer ? &open : nullptr;
  config.nDefaultButton = IDOK;
  config.cRadioButtons = UINT(radios.size());
  config.pRadioButtons = radios.data();
  config.nDefaultRadioButton = kFirstLanguageId + about.chosen;
  int button = IDOK, radio = kFirstLanguageId + about.chosen;
  if (FAILED(task_dialog(&config, &button, &radio, nullptr))) {
    ShowBox(about.message, Tr(kAboutTitle));
    return about.chosen;
  }
  if (button == kOpenId) OpenFolder(about.message.open_folder);
  const int chosen = radio - kFirstLanguageId;
  return chosen >= 0 && chosen < int(about.languages.size()) ? chosen : about.chosen;
}

void Form1::ShowBox(const Message& message, const char* title) {
  const bool offer = !message.open_folder.empty();
  // The platform's message box has no room for a tool's output, which may
  // run to a megabyte: a message with details gets a dialog of our own.
  if (!message.details.empty()) {
    if (DetailsDialog::Show(hwnd_, message, dpi_, font_) == DetailsDialog::kOpenFolder)
      OpenFolder(message.open_folder);
    return;
  }
  // Nor buttons of our own naming: a folder is offered by a question.
  std::string text = message.text;
  if (offer) text += std::string("\n\n") + Tr("Open the folder?");
  const int answer = CentredMessageBox(text, title,
                                       (offer ? MB_YESNO : MB_OK) |
                                           (message.failure ? MB_ICONWARNING : MB_ICONINFORMATION));
  if (offer && answer == IDYES) OpenFolder(message.open_folder);
}

void Form1::OpenFolder(const std::string& folder) {
  // A result of 32 or less is a failure: no program is set up to show
  // folders, or the folder is gone.
  const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
      hwnd_, L"open", Utf16FromUtf8(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) logic_->FolderNotOpened(folder);
}

namespace {

// The window a message box of this thread is centred on while it opens.
thread_local HWND centre_on = nullptr;
thread_local HHOOK centring = nullptr;

// Moves the message box that is being activated to the centre of
// `centre_on`, inside the work area of its screen, and unhooks itself.
LRESULT CALLBACK CentreMessageBox(int code, WPARAM wparam, LPARAM lparam) {
  const HHOOK hook = centring;
  if (code == HCBT_ACTIVATE && centre_on) {
    HWND box = reinterpret_cast<HWND>(wparam);
    RECT owner = {}, frame = {};
    ::GetWindowRect(centre_on, &owner);
    ::GetWindowRect(box, &frame);
    MONITORINFO screen = {};
    screen.cbSize = sizeof screen;
    ::GetMonitorInfoW(::MonitorFromWindow(centre_on, MONITOR_DEFAULTTONEAREST), &screen);
    const RECT& work = screen.rcWork;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int left = (owner.left + owner.right - width) / 2, top = (owner.top + owner.bottom - height) / 2;
    left = std::max<int>(work.left, std::min<int>(left, work.right - width));
    top = std::max<int>(work.top, std::min<int>(top, work.bottom - height));
    ::SetWindowPos(box, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    centre_on = nullptr;
    ::UnhookWindowsHookEx(hook);
    centring = nullptr;
  }
  return ::CallNextHookEx(hook, code, wparam, lparam);
}

}  // namespace

int Form1::CentredMessageBox(const std::string& text, const char* title, UINT flags) {
  // The platform centres a message box on the screen; the user looks at
  // the window. A window not shown yet leaves the box where it goes.
  if (::IsWindowVisible(hwnd_) && !centring) {
    centre_on = hwnd_;
    centring = ::SetWindowsHookExW(WH_CBT, CentreMessageBox, nullptr, ::GetCurrentThreadId());
  }
  const int answer = ::MessageBoxW(hwnd_, ControlText(text).c_str(), Utf16FromUtf8(title).c_str(), flags);
  if (centring) {
    ::UnhookWindowsHookEx(centring);
    centring = nullptr;
  }
  centre_on = nullptr;
  return answer;
}

bool Form1::AskYesNo(const std::string& question) {
  return CentredMessageBox(question, Tr(kMessageTitle), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
         IDYES;
}

void Form1::SetOptionTexts(const std::string& lines, const std::string& wallpaper) {
  ::SetWindowTextW(by_name_.at("Lines"), ControlText(lines).c_str());
  ::SetWindowTextW(by_name_.at("wallpaper"), ControlText(wallpaper).c_str());
}

void Form1::SetBusy(bool busy) {
  busy_ = busy;
  ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
  // Whatever waits to be painted is painted before the work blocks the
  // window.
  if (busy) ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

int Form1::SelectedTabIndex() const {
  return int(::SendMessageW(by_name_.at("TabStrip1"), TCM_GETCURSEL, 0, 0));
}

std::string Form1::LinesText() const { return WindowText(by_name_.at("Lines")); }
std::string Form1::WallpaperText() const { return WindowText(by_name_.at("wallpaper")); }

// The platform's key codes as the form logic names them, with the state of
// Ctrl, Alt and Shift as the message was sent. The plus and minus keys have
// their own codes on every layout; letters and digits are their capitals'
// codes. A key with Alt held is none of the logic's (AltGr is Ctrl+Alt).
FormKey FormKeyOf(WPARAM key) {
  const auto down = [](int vk) { return ::GetKeyState(vk) < 0; };
  if (down(VK_MENU)) return FormKey::kOther;
  const bool ctrl = down(VK_CONTROL), shift = down(VK_SHIFT);
  struct Mapping {
    WPARAM key;
    bool ctrl, shift;
    FormKey form_key;
  };
  static constexpr Mapping kMappings[] = {
      {'G', true, false, FormKey::kCtrlG},
      {'L', true, false, FormKey::kCtrlL},
      {'P', true, false, FormKey::kCtrlP},
      {'O', true, false, FormKey::kCtrlO},
      {'S', true, false, FormKey::kCtrlS},
      {'S', true, true, FormKey::kCtrlShiftS},
      {'Z', true, false, FormKey::kCtrlZ},
      {'Y', true, false, FormKey::kCtrlY},
      {'Z', true, true, FormKey::kCtrlShiftZ},
      {'Q', true, false, FormKey::kCtrlQ},
      {'0', true, false, FormKey::kCtrl0},
      {VK_TAB, true, false, FormKey::kCtrlTab},
      {VK_NEXT, true, false, FormKey::kCtrlTab},
      {VK_TAB, true, true, FormKey::kCtrlShiftTab},
      {VK_PRIOR, true, false, FormKey::kCtrlShiftTab},
      {VK_LEFT, false, false, FormKey::kLeft},
      {VK_RIGHT, false, false, FormKey::kRight},
      {VK_UP, false, false, FormKey::kUp},
      {VK_DOWN, false, false, FormKey::kDown},
      {VK_LEFT, false, true, FormKey::kShiftLeft},
      {VK_RIGHT, false, true, FormKey::kShiftRight},
      {VK_UP, false, true, FormKey::kShiftUp},
      {VK_DOWN, false, true, FormKey::kShiftDown},
      {VK_APPS, false, false, FormKey::kMenu},
      {VK_F10, false, true, FormKey::kMenu},
      {VK_F1, false, false, FormKey::kF1},
  };
  for (const Mapping& m : kMappings)
    if (m.key == key && m.ctrl == ctrl && m.shift == shift) return m.form_key;
  switch (key) {
    case VK_ADD:
    case VK_OEM_PLUS:
      return FormKey::kPlus;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
      return FormKey::kMinus;
    default:
      return FormKey::kOther;
  }
}

}  // namespace sz
