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
// sz_win_start --theme THEME PROGRAM CAPTION LINES WALLPAPER: opens the
// installation file THEME as a double click does, with the command the
// installer registered for its file type (Wine's shell, asked to open the
// file, answers "Bad EXE format"), and checks that PROGRAM's window opened it: its
// two boxes show the theme's LINES and WALLPAPER; closing then asks nothing.
//
// tests/win_install/install.sh runs it on a display of its own. Every wait
// polls and ends as soon as its condition holds. Prints one line per check;
// exit code 0 when all passed.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/utf8_path.h"
#include "os/win32_win.h"
#include "tests/support/outside_checks.h"

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(60);  // Wine's first start is slow
constexpr auto kShowTimeout = std::chrono::seconds(20);
// The title of the program's message boxes.
constexpr const wchar_t* kMessageTitle = L"Skinwright Zorb";

using sz::test::Check;
using sz::test::WaitFor;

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

// The texts of the window's two combo boxes, top first: the wallpaper's,
// then the lines'.
std::vector<std::string> ComboTexts(HWND form) {
  std::vector<std::pair<LONG, std::string>> boxes;
  for (HWND box = ::FindWindowExW(form, nullptr, L"ComboBox", nullptr); box;
       box = ::FindWindowExW(form, box, L"ComboBox", nullptr)) {
    RECT at = {};
    ::GetWindowRect(box, &at);
    wchar_t text[256] = {};
    ::SendMessageW(box, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    boxes.emplace_back(at.top, sz::Utf8FromUtf16(text));
  }
  std::sort(boxes.begin(), boxes.end());
  std::vector<std::string> texts;
  for (const auto& box : boxes) texts.push_back(box.second);
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = sz::ProgramArguments(argc, argv);
  const bool theme = !args.empty() && args[0] == "--theme";
  if (theme) args.erase(args.begin());
  if (args.size() != (theme ? 5u : 3u)) {
    std::fprintf(stderr,
                 "usage: sz_win_start LINK PROGRAM CAPTION\n"
                 "       sz_win_start --theme THEME PROGRAM CAPTION LINES WALLPAPER\n");
    return 2;
  }
  const std::wstring link = sz::Utf16FromUtf8(args[0]);
  const std::wstring program = sz::Utf16FromUtf8(args[1]);
  const std::wstring caption = sz::Utf16FromUtf8(args[2]);
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  if (theme) {
    std::wstring command(2048, L'\0');
    DWORD size = static_cast<DWORD>(command.size() * sizeof(wchar_t));
    const LSTATUS read =
        ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\SkinwrightZorb.Theme\\shell\\open\\command",
                       nullptr, RRF_RT_REG_SZ, nullptr, command.data(), &size);
    command.resize(read == ERROR_SUCCESS ? size / sizeof(wchar_t) - 1 : 0);
    const std::size_t file = command.find(L"%1");
    if (file == std::wstring::npos) {
      Check(false, "the theme's open command is registered", sz::Utf8FromUtf16(command));
      return 1;
    }
    command.replace(file, 2, link);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started)) {
      Check(false, "run " + sz::Utf8FromUtf16(command), sz::Win32ErrorText(::GetLastError()));
      return 1;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
  } else {
    SHELLEXECUTEINFOW open = {};
    open.cbSize = sizeof open;
    open.fMask = SEE_MASK_FLAG_NO_UI;
    open.lpVerb = L"open";
    open.lpFile = link.c_str();
    open.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&open)) {
      Check(false, "open " + args[0], sz::Win32ErrorText(::GetLastError()));
      return 1;
    }
  }

  HWND form = nullptr;
  WaitFor([&] { return (form = ::FindWindowW(nullptr, caption.c_str())) && ::IsWindowVisible(form); },
          kStartTimeout);
  Check(form != nullptr,
        std::string(theme ? "the theme" : "the shortcut") +
            " starts the program: its window appears with the caption",
        args[2]);
  if (!form) return 1;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(form, &pid);
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  const std::wstring image = process ? ImagePath(process) : L"";
  Check(::lstrcmpiW(image.c_str(), program.c_str()) == 0, "the window is the installed program's",
        sz::Utf8FromUtf16(image));

  if (theme) {
    // The theme's options in the boxes once it is open.
    const std::vector<std::string> want = {args[4], args[3]};
    std::vector<std::string> shown;
    WaitFor([&] { return (shown = ComboTexts(form)) == want; }, kShowTimeout);
    Check(shown == want, "the theme is open: its wallpaper and lines show",
          shown.size() == 2 ? shown[0] + " " + shown[1] : "no boxes");
    HWND told = FindMessageBox();
    Check(!told, "and nothing went wrong", told ? MessageText(told) : "");
    if (told) ::PostMessageW(told, WM_COMMAND, IDOK, 0);
  } else {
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
  }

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
  return sz::test::CheckFailures() ? 1 : 0;
}
