// The phone view on Win32: a resizable top-level window that blits what
// app/phone_view.h composes and hands it every event. It decides nothing.
#pragma once

// Read before <windows.h>: see app/form1_win.h.
#include "app/phone_view.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sz {

class PhoneViewWin : private PhoneViewWindow {
 public:
  // Created hidden over `logic`'s theme, which must outlive the window;
  // `asset_folder` holds the phone layout; `icon` (may be null) stays the
  // caller's.
  PhoneViewWin(FormLogic& logic, const std::string& asset_folder, HICON icon);
  ~PhoneViewWin() override;
  PhoneViewWin(const PhoneViewWin&) = delete;
  PhoneViewWin& operator=(const PhoneViewWin&) = delete;

  HWND hwnd() const { return hwnd_; }
  PhoneView& view() { return view_; }
  // Shows the window, or brings it to the front when it shows already.
  void ShowInFront();

 private:
  // PhoneViewWindow
  void Repaint() override;
  void ShowMessage(const Message& message) override;

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint();
  void ShowMenu(LPARAM at);

  HWND hwnd_ = nullptr;
  HWND tooltip_ = nullptr;
  PhoneView view_;
  std::vector<std::uint32_t> dib_;  // the picture as the platform reads it, kept between paints
};

}  // namespace sz
