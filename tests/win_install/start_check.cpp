// sz_win_start LINK PROGRAM CAPTION: starts the installed program through
// its Start-menu shortcut LINK, as a user would, and checks from outside:
//
//   - the window titled CAPTION appears, shown by PROGRAM (the installed
//     copy, named by its full Windows path);
//   - the program does not take its own folder as its work folder: its
//     first-start notice says it works in %LOCALAPPDATA%\Skinwright Zorb\;
//   - closing the window with nothing changed asks nothing and ends the
//     program with exit code 0.
//
// tests/win_install/install.sh runs it on a display of its own. Every wait
// polls and ends as soon as its condition holds. Prints one line per check;
// exit code 0 when all passed.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/utf8_path.h"
#include "os/win32_win.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartTimeout = std::chrono::seconds(60);  // Wine's first start is slow
constexpr auto kShowTimeout = std::chrono::seconds(20);
// The title of the program's message boxes.
constexpr const wchar_t* kMessageTitle = L"Skinwright Zorb";

int failures = 0;

void Check(bool ok, const std::string& what, const std::string& detail = "") {
  std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what.c_str(), detail.empty() ? "" : ": ",
              detail.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

// Polls `done` until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& done, Clock::duration timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A shown message box of the program's, or null.
HWND FindMessageBox() {
  HWND box = ::FindWindowW(L"#32770", kMessageTitle);
  return box && ::IsWindowVisible(box) ? box : nullptr;
}

// A message box's text (its static control is 0xFFFF), lines ending in LF.
std::string MessageText(HWND box) {
  wchar_t text[2048] = {};
  ::GetDlgItemTextW(box, 0xFFFF, text, 2048);
  std::string utf8 = sz::Utf8FromUtf16(text);
  std::erase(utf8, '\r');
  return utf8;
}

std::wstring ImagePath(HANDLE process) {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  return ::QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size)
                                                                 : std::wstring();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = sz::ProgramArguments(argc, argv);
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: sz_win_start LINK PROGRAM CAPTION\n");
    return 2;
  }
  const std::wstring link = sz::Utf16FromUtf8(args[0]);
  const std::wstring program = sz::Utf16FromUtf8(args[1]);
  const std::wstring caption = sz::Utf16FromUtf8(args[2]);
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  SHELLEXECUTEINFOW open = {};
  open.cbSize = sizeof open;
  open.fMask = SEE_MASK_FLAG_NO_UI;
  open.lpVerb = L"open";
  open.lpFile = link.c_str();
  open.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&open)) {
    Check(false, "open the shortcut " + args[0], sz::Win32ErrorText(::GetLastError()));
    return 1;
  }

  HWND form = nullptr;
  WaitFor([&] { return (form = ::FindWindowW(nullptr, caption.c_str())) && ::IsWindowVisible(form); },
          kStartTimeout);
  Check(form != nullptr, "the shortcut starts the program: its window appears with the caption",
        args[2]);
  if (!form) return 1;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(form, &pid);
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  const std::wstring image = process ? ImagePath(process) : L"";
  Check(::lstrcmpiW(image.c_str(), program.c_str()) == 0, "the window is the installed program's",
        sz::Utf8FromUtf16(image));

  wchar_t local[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local);
  const std::string work = sz::Utf8FromUtf16(local) + "\\Skinwright Zorb\\";
  HWND notice = nullptr;
  WaitFor([&] { return (notice = FindMessageBox()) != nullptr; }, kShowTimeout);
  const std::string said = notice ? MessageText(notice) : "";
  Check(said.starts_with("Skinwright Zorb keeps your work in '" + work + "'"),
        "not portable: the first start says it works in " + work, said);
  if (notice) ::PostMessageW(notice, WM_COMMAND, IDOK, 0);
  WaitFor([&] { return !FindMessageBox(); }, kShowTimeout);

  // Nothing changed: closing asks nothing. A question would keep the
  // program running, so either ends the wait.
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  HWND asked = nullptr;
  const bool ended = process && WaitFor([&] {
    return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0 || (asked = FindMessageBox());
  }, kShowTimeout);
  DWORD code = 1;
  if (process) ::GetExitCodeProcess(process, &code);
  Check(ended && !asked && code == 0, "closing the window asks nothing and ends with exit code 0",
        asked ? "asked: " + MessageText(asked) : "exit code " + std::to_string(code));
  if (asked) ::PostMessageW(asked, WM_COMMAND, IDNO, 0);
  if (process) ::CloseHandle(process);
  return failures ? 1 : 0;
}
