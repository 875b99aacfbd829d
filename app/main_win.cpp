// SkinwrightZorb.exe: the program users start on Windows. It runs from its
// own folder, where the assets, the converters and the companion files lie.
// "--language CODE" chooses the language for this run; "SkinwrightZorb.exe
// FILE" opens FILE as the Open dialog does. The arguments go unchanged to
// the instance the manifest step may start.
#include "app/form1_win.h"  // first: see there

#include <memory>
#include <string>
#include <vector>

#include "os/process.h"
#include "os/settings.h"
#include "os/translate.h"
#include "os/utf8_path.h"
#include "os/win32_win.h"

namespace {

// Places and fonts follow the system's dpi. Asked through the API rather
// than the manifest, so it holds before the manifest exists; looked up by
// name, so the program still starts where the call is missing.
void BecomeDpiAware() {
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using SetContext = BOOL(WINAPI*)(HANDLE);
  using SetAware = BOOL(WINAPI*)();
  if (auto set_context = reinterpret_cast<SetContext>(
          reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
    // DPI_AWARENESS_CONTEXT_SYSTEM_AWARE: one dpi for the whole run.
    if (set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-2)))) return;
  }
  if (auto set_aware = reinterpret_cast<SetAware>(
          reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDPIAware"))))
    set_aware();
}

// The folder of this program, without its trailing separator unless it is a
// drive's root ("C:\"): start-up adds one.
std::string ProgramFolder() {
  std::string folder = sz::ThisProgramFolder();
  if (folder.empty()) return ".";
  if (folder.size() > 1 && folder[folder.size() - 2] != ':') folder.pop_back();
  return folder;
}

// The program's start on Win32: an error box with no window behind it, then
// the window over its message loop.
class Win32Host : public sz::ProgramHost {
 public:
  explicit Win32Host(int show_command) : show_command_(show_command) {}

  void ShowStartFailure(const sz::Message& failure) override {
    ::MessageBoxW(nullptr, sz::Utf16FromUtf8(failure.text).c_str(),
                  sz::Utf16FromUtf8(sz::Tr(sz::kMessageTitle)).c_str(), MB_OK | MB_ICONERROR);
  }
  void ShowWindow(std::unique_ptr<sz::Theme> theme, const std::string& asset_folder) override {
    form_ = std::make_unique<sz::Form1>(std::move(theme), asset_folder, sz::UserSettingsPath());
    ::ShowWindow(form_->hwnd(), show_command_);
    ::UpdateWindow(form_->hwnd());
  }
  void ShowNotice(const sz::Message& notice) override { form_->Tell(notice); }
  void OpenFile(const std::string& path) override { form_->ImportFile(path); }
  int RunUntilClosed() override {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (form_->PreTranslate(msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
  }

 private:
  int show_command_;
  std::unique_ptr<sz::Form1> form_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show_command) {
  BecomeDpiAware();
  // The arguments come from the UTF-16 command line; argc and argv are unused.
  const std::vector<std::string> args = sz::ProgramArguments(0, nullptr);
  // Before the first text is made.
  sz::SetStartLanguage(args, sz::UserSettingsPath(), sz::ThisProgramFolder());
  Win32Host host(show_command);
  return sz::RunProgram(host, ProgramFolder(), args);
}
