#include "app/phone_view_win.h"

#include "app/form1_win.h"

#include <commctrl.h>

#include <algorithm>

#include "os/translate.h"
#include "os/win32_win.h"

namespace sz {
namespace {

const wchar_t kPhoneViewClass[] = L"SkinwrightZorbPhoneView";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;


// The words are cast to short because a captured drag can leave the client area to the left or
// top: x = -5 arrives as 65531 and must become -5 again.
PixelPoint PointOf(LPARAM l) {
  return {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
}

}  // namespace

PhoneViewWin::PhoneViewWin(FormLogic& logic, const std::string& asset_folder, HICON icon)
    : view_(logic, *this, asset_folder) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kPhoneViewClass;
  ::RegisterClassExW(&window_class);  // fails harmlessly the second time

  // The phone at its start zoom, when the desktop has room for it.
  const PixelSize preferred = view_.PreferredClientSize();
  RECT work = {0, 0, 1024, 768};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT frame = {0, 0, preferred.width, preferred.height};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  const int width = std::min<int>(frame.right - frame.left, (work.right - work.left) * 9 / 10);
  const int height = std::min<int>(frame.bottom - frame.top, (work.bottom - work.top) * 9 / 10);
  hwnd_ = ::CreateWindowExW(0, kPhoneViewClass, Utf16FromUtf8(Tr(kPhoneViewTitle)).c_str(), kStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr, instance,
                            this);
  if (!hwnd_) return;
  if (icon) {
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  }
  tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                               nullptr, instance, nullptr);
  if (tooltip_) {
    std::wstring tip = Utf16FromUtf8(Tr(kPhoneViewTooltip));
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    tool.lpszText = tip.data();
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// DestroyWindow sends WM_DESTROY before it returns, so Handle still runs here, while view_ is
// alive.
PhoneViewWin::~PhoneViewWin() {
  if (hwnd_) ::DestroyWindow(hwnd_);
}

void PhoneViewWin::ShowInFront() {
  if (!hwnd_) return;
  ::ShowWindow(hwnd_, ::IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(hwnd_);
  ::BringWindowToTop(hwnd_);
}

void PhoneViewWin::Repaint() {
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void PhoneViewWin::ShowMessage(const Message& message) {
  ::MessageBoxW(hwnd_, Utf16FromUtf8(message.text).c_str(), Utf16FromUtf8(Tr(kMessageTitle)).c_str(),
                MB_OK | (message.failure ? MB_ICONWARNING : MB_ICONINFORMATION));
}

LRESULT CALLBACK PhoneViewWin::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* window = static_cast<PhoneViewWin*>(create->lpCreateParams);
    // Set here because CreateWindowExW has not returned yet, and Handle passes hwnd_ on to
    // DefWindowProcW.
    window->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  // Still null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO; those get the
  // default handling.
  auto* window = reinterpret_cast<PhoneViewWin*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  return window->Handle(message, wparam, lparam);
}

// BeginPaint and EndPaint run even for an empty picture: without them the window would stay
// invalid and WM_PAINT would keep coming.
void PhoneViewWin::Paint() {
  PAINTSTRUCT paint;
  ::HDC dc = ::BeginPaint(hwnd_, &paint);
  const Image& picture = view_.Picture();
  if (!picture.empty()) {
    // The platform reads blue, green, red, pad from each little-endian
    // word, where the image keeps 0x00BBGGRR.
    dib_.resize(static_cast<std::size_t>(picture.width) * picture.height);
    std::uint32_t* out = dib_.data();
    for (int y = 0; y < picture.height; ++y) {
      const Colour* in = picture.Row(y);
      for (int x = 0; x < picture.width; ++x) {
        // For example 0x00332211 (blue 33, green 22, red 11) becomes 0x00112233.
        const Colour c = in[x];
        *out++ = (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
      }
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    // At four bytes a pixel the rows need no padding, so the words above can be written without a
    // gap between rows.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, 0, 0, picture.width, picture.height, 0, 0, 0, picture.height,
                        dib_.data(), &info, DIB_RGB_COLORS);
  }
  ::EndPaint(hwnd_, &paint);
}

void PhoneViewWin::ShowMenu(LPARAM lparam) {
  POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (lparam == -1) {  // from the keyboard: the window's centre
    RECT r;
    ::GetClientRect(hwnd_, &r);
    at = {r.right / 2, r.bottom / 2};
    ::ClientToScreen(hwnd_, &at);
  }
  // This one list both fills the menu and resolves the choice. Item i gets the id i + 1, because
  // TrackPopupMenu returns 0 when the menu is dismissed: a result of 3 means entries[2].
  const std::vector<PhoneViewMenuEntry> entries = view_.Menu();
  HMENU menu = ::CreatePopupMenu();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].separator_before) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING | (entries[i].checked ? MF_CHECKED : MF_UNCHECKED), i + 1,
                  Utf16FromUtf8(entries[i].caption).c_str());
  }
  const int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x,
                                      at.y, 0, hwnd_, nullptr);
  ::DestroyMenu(menu);
  if (chosen > 0) view_.Run(entries[static_cast<std::size_t>(chosen - 1)]);
}

LRESULT PhoneViewWin::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      view_.SetClientSize({LOWORD(lparam), HIWORD(lparam)});
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    // Capturing the mouse keeps the moves and the button's release coming here when the pointer
    // leaves the window during a drag.
    case WM_LBUTTONDOWN:
      ::SetFocus(hwnd_);
      ::SetCapture(hwnd_);
      view_.Press(PointOf(lparam));
      return 0;
    case WM_MOUSEMOVE:
      if (::GetCapture() == hwnd_ && (wparam & MK_LBUTTON)) view_.Drag(PointOf(lparam));
      return 0;
    case WM_LBUTTONUP:
      // ReleaseCapture sends WM_CAPTURECHANGED at once, so view_.Release() runs there and again
      // below; it has to accept a call when no drag is on.
      if (::GetCapture() == hwnd_) ::ReleaseCapture();
      view_.Release();
      return 0;
    // Also ends the drag when another window takes the capture and no button release will arrive
    // here.
    case WM_CAPTURECHANGED:
      view_.Release();
      return 0;
    case WM_MOUSEWHEEL: {
      POINT at = {static_cast<short>(LOWORD(lparam)),  // on the desktop
                  static_cast<short>(HIWORD(lparam))};
      ::ScreenToClient(hwnd_, &at);
      view_.Wheel({at.x, at.y}, GET_WHEEL_DELTA_WPARAM(wparam),
                  (GET_KEYSTATE_WPARAM(wparam) & MK_CONTROL) != 0);
      return 0;
    }
    case WM_KEYDOWN:
      // Keys the view does not use go on to DefWindowProcW.
      if (view_.Key(FormKeyOf(wparam))) return 0;
      break;
    case WM_CONTEXTMENU:
      ShowMenu(lparam);
      return 0;
    case WM_CLOSE:
      // Hidden, not destroyed: opened again it comes back as it was.
      ::ShowWindow(hwnd_, SW_HIDE);
      return 0;
    case WM_DESTROY:
      // Keeps the destructor from destroying the window twice and turns later Repaint and
      // ShowInFront calls into no-ops.
      hwnd_ = nullptr;
      return 0;
  }
  return ::DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace sz
