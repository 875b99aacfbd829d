// sz_win_smoke FOLDER: starts the Windows program from a fresh copy of its
// folder, as a user would, and checks from outside what the user sees:
//
//   - the first start writes the visual-styles manifest (hidden, system)
//     with the version and description of the program's version resource,
//     starts the program once more and ends without a window of its own;
//   - exactly one instance shows the window, a child of the first;
//   - started with the name of a missing file relative to the folder it was
//     started in (letters outside ASCII in it), the window says it couldn't
//     open that file, named in that folder, in a box centred on the window,
//     and carries on;
//   - the window's caption and its 325 x 279 client area (at 96 dpi);
//   - each combo box's text field is at least two characters wide;
//   - the screen area shows the first palette's sample, pixel for pixel in
//     the phone's colours; Ctrl+L shows it in 24 bits and again in the
//     phone's colours, saving each choice in the user's settings;
//   - the Right arrow on the focused tab strip brings up the "Beach" screen
//     (it shows a sample: there is no picture to move);
//   - Shift+Tab reaches the hidden test button and Space stamps the banner
//     on the shown screen and writes new.bmp;
//   - Command1 opens the Open dialog ("BMP, JPG, GIF", the "Images" filter);
//     the picture named there is imported into the selected palette;
//   - Ctrl+Tab and Ctrl+Shift+Tab select the next and the previous tab;
//   - a file dropped on the buttons changes nothing; dropped on the screen
//     area it is imported;
//   - with a wallpaper that names none, Save SIS fails and shows makesis's
//     output in a scrollable box of a dialog of its own, which fits the
//     screen;
//   - Save SIS builds skinwright.sis, says so, and leaves no work file;
//   - Shift+Tab reaches the screen, whose frame shows the focus; there the
//     Menu key and Shift+F10 open its menu at its centre, the Right arrow
//     moves the picture one pixel, Ctrl+Z brings the pixels before back
//     exactly and Ctrl+Y the moved ones; N typed into Lines around composes
//     the picture again without its side lines, and Y chosen from the box's
//     open list with them;
//   - Ctrl+Shift+S opens the Save dialog ("Save SIS as") offering
//     skinwright.sis; a name given without an ending is saved as .sis;
//   - F1 and the system menu's About entry show the About box;
//   - closing the window with changes asks with "Save SIS", "Don't save"
//     and "Cancel": Cancel keeps the window; "Don't save" ends the program
//     with exit code 0.
//
// Pixels are read from the screen, so the program runs on a display of its
// own (tests/win_smoke/smoke.sh starts Xvfb and Wine). Every wait polls and
// ends as soon as its condition holds. Prints one line per check; exit code 0
// when all passed.
#include "app/form_logic.h"  // before <windows.h>: see app/form1_win.h

#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/commands.h"
#include "pictures/bmp_write.h"
#include "pictures/picture_file.h"
#include "raster/phone_colours.h"
#include "os/file_util.h"
#include "os/manifest.h"
#include "os/settings.h"
#include "os/utf8_path.h"
#include "os/win32_win.h"
#include "tests/support/outside_checks.h"

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(60);  // Wine's first start is slow
constexpr auto kShowTimeout = std::chrono::seconds(20);

using sz::test::Check;
using sz::test::WaitFor;

sz::Image LoadPicture(const std::string& path) {
  sz::Error err;
  sz::Image image;
  auto file = sz::PictureFile::Open(path, &err);
  if (!file || !file->DecodeAll(sz::kWhite, &image, &err)) Check(false, "read " + path, err.message);
  return image;
}

// A width x height rectangle of the display at `at`, client pixels of `form`.
sz::Image Grab(HWND form, POINT at, int width, int height) {
  ::ClientToScreen(form, &at);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ::HDC screen = ::GetDC(nullptr);
  ::HDC memory = ::CreateCompatibleDC(screen);
  ::HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ::HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, at.x, at.y, SRCCOPY);
  ::GdiFlush();
  sz::Image image = sz::Image::Make(width, height);
  const auto* words = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t w = words[y * width + x];
      image.At(x, y) = sz::Rgb((w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF);
    }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return image;
}

// The drawable area of the screen surface as the display shows it.
sz::Image GrabScreenArea(HWND form) {
  const sz::PixelRect surfaces = sz::Pixels(sz::kSurfaces);
  // Inside the one-pixel frame.
  return Grab(form, {surfaces.left + 1, surfaces.top + 1}, sz::kScreenWidth, sz::kScreenHeight);
}

std::string FirstDifference(const sz::Image& got, const sz::Image& want) {
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (got.At(x, y) != want.At(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d): %06X vs %06X", x, y,
                      static_cast<unsigned>(got.At(x, y)), static_cast<unsigned>(want.At(x, y)));
        return text;
      }
  return "";
}

// Waits until the screen area shows `screen`, in the phone's colours (as the
// window shows it by default) or as it is; says where it last differed.
void CheckShows(HWND form, const sz::Image& screen, const std::string& what,
                bool phone_colours = true) {
  sz::Image want = screen;
  if (phone_colours && !want.empty()) sz::ToPhoneColours(screen, &want);
  std::string difference;
  const bool shown = !want.empty() && WaitFor([&] {
    difference = FirstDifference(GrabScreenArea(form), want);
    return difference.empty();
  }, kShowTimeout);
  Check(shown, what, difference);
}

void PressKey(WORD key, bool shift = false, bool ctrl = false) {
  INPUT inputs[6] = {};
  int n = 0;
  auto add = [&](WORD k, bool up) {
    inputs[n].type = INPUT_KEYBOARD;
    inputs[n].ki.wVk = k;
    inputs[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ++n;
  };
  if (shift) add(VK_SHIFT, false);
  if (ctrl) add(VK_CONTROL, false);
  add(key, false);
  add(key, true);
  if (ctrl) add(VK_CONTROL, true);
  if (shift) add(VK_SHIFT, true);
  ::SendInput(n, inputs, sizeof inputs[0]);
}

// Types `text` as the keyboard would, into whatever has the focus.
void TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT inputs[2] = {};
    for (int i = 0; i < 2; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wScan = c;
      inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    ::SendInput(2, inputs, sizeof inputs[0]);
  }
}

// The window that has the keyboard focus in `form`'s thread.
HWND FocusOf(HWND form) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &info) ? info.hwndFocus
                                                                              : nullptr;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  ::GetClassNameW(hwnd, name, 256);
  return name;
}

// Waits until `form` is in front again with the focus on one of its
// controls (of `focus_class` when given), as after a dialog closed: keys
// pressed before would go elsewhere.
bool WaitForKeys(HWND form, const std::wstring& focus_class = L"") {
  return WaitFor([&] {
    HWND focus = FocusOf(form);
    return ::GetForegroundWindow() == form && focus &&
           (focus_class.empty() || ClassOf(focus) == focus_class);
  }, kShowTimeout);
}

// The captions of a dialog's buttons, in order.
std::vector<std::string> ButtonCaptions(HWND dialog) {
  std::vector<std::string> captions;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::lstrcmpiW(ClassOf(child).c_str(), L"Button") != 0 || !::IsWindowVisible(child)) continue;
    wchar_t text[256] = {};
    ::SendMessageW(child, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    captions.push_back(sz::Utf8FromUtf16(text));
  }
  return captions;
}

// Clicks the button captioned `caption` as a click would tell its dialog;
// false when there is none.
bool ClickButton(HWND dialog, const std::string& caption) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[256] = {};
    ::SendMessageW(child, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    if (sz::Utf8FromUtf16(text) == caption && ::lstrcmpiW(ClassOf(child).c_str(), L"Button") == 0)
      return ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(child), BN_CLICKED),
                            reinterpret_cast<LPARAM>(child));
  }
  return false;
}

// A shown dialog of the program's with this title, or null.
HWND FindDialog(const std::wstring& title) {
  HWND dialog = ::FindWindowW(L"#32770", title.c_str());
  return dialog && ::IsWindowVisible(dialog) ? dialog : nullptr;
}

// The texts of a dialog's static controls, each ending with LF, their lines
// too: a message box's text, or a task dialog's content.
std::string StaticTexts(HWND dialog) {
  std::string all;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::lstrcmpiW(ClassOf(child).c_str(), L"Static") != 0) continue;
    wchar_t text[4096] = {};
    ::SendMessageW(child, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    if (!*text) continue;
    std::string utf8 = sz::Utf8FromUtf16(text);
    std::erase(utf8, '\r');
    all += utf8 + "\n";
  }
  return all;
}

// A control's text, its lines ending with LF (a window's end with CR LF).
std::string ControlText(HWND dialog, int id) {
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(dialog, id, text, 1024);
  std::string utf8 = sz::Utf8FromUtf16(text);
  std::erase(utf8, '\r');
  return utf8;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sz::PathFromUtf8(folder)))
    names.insert(sz::Utf8FromPath(entry.path().filename()));
  return names;
}

// Drops `path` on the window at `at` (client pixels) as the shell does, and
// returns once the window has handled it (or at once, without `wait`: for a
// drop that asks first). The drop's block is made in the program's own
// memory, where it reads it.
bool DropFile(HWND form, const std::string& path, POINT at, bool wait = true) {
  const std::wstring name = sz::Utf16FromUtf8(path);
  DROPFILES header = {};
  header.pFiles = sizeof header;
  header.pt = at;
  header.fWide = TRUE;
  std::string block(reinterpret_cast<const char*>(&header), sizeof header);
  block.append(reinterpret_cast<const char*>(name.c_str()), (name.size() + 1) * sizeof(wchar_t));
  block.append(sizeof(wchar_t), '\0');  // the list ends with an empty name
  DWORD pid = 0;
  ::GetWindowThreadProcessId(form, &pid);
  HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  void* remote = ::VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  const bool written = remote && ::WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
  ::CloseHandle(process);
  if (!wait) return written && ::PostMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
  DWORD_PTR ignored = 0;
  return written && ::SendMessageTimeoutW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0,
                                          SMTO_ABORTIFHUNG, 20000, &ignored);
}

struct Instance {
  DWORD pid = 0;
  DWORD parent = 0;
};

// The running processes of `exe_name`.
std::vector<Instance> Instances(const std::wstring& exe_name) {
  std::vector<Instance> found;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
    if (::lstrcmpiW(entry.szExeFile, exe_name.c_str()) == 0)
      found.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
  ::CloseHandle(snapshot);
  return found;
}

// Starts the program in `folder` (ending in '\\') with `args`; null on failure.
HANDLE StartProgram(const std::string& folder, const std::vector<std::string>& args) {
  const std::wstring exe = sz::Utf16FromUtf8(folder + "SkinwrightZorb.exe");
  std::wstring line = L"\"" + exe + L"\"";
  for (const std::string& arg : args) line += L" \"" + sz::Utf16FromUtf8(arg) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    Check(false, "start the program", sz::Win32ErrorText(::GetLastError()));
    return nullptr;
  }
  ::CloseHandle(info.hThread);
  return info.hProcess;
}

// Waits for `process` to end; its exit code, or -1.
long ExitCodeOf(HANDLE process) {
  DWORD code = 1;
  const bool ended = process && ::WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
  if (process) {
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
  }
  return ended ? long(code) : -1;
}

// sz_win_smoke --about FOLDER CODE CHOICE [ARGS...]: the program started
// with ARGS shows its About box in the language CODE (en, de or ru: named
// in ASCII, which any locale's arguments carry); the radio button CHOICE is
// chosen there ("-": none), then the window closes.
// sz_win_smoke --refused FOLDER ARGS...: started with ARGS, the program says
// why in an error box and ends with exit code 2, showing no window.
int LanguageRun(const std::vector<std::string>& args) {
  const bool about_run = args[0] == "--about";
  std::string folder = args[1];
  if (folder.back() != '\\') folder += '\\';
  const std::vector<std::string> program_args(args.begin() + (about_run ? 4 : 2), args.end());
  std::string started = "started with";
  for (const std::string& arg : program_args) started += " " + arg;
  // A window of the run before may linger a moment after its program ended.
  WaitFor([] { return !::FindWindowW(L"SkinwrightZorbForm1", nullptr); }, kStartTimeout);
  HANDLE process = StartProgram(folder, program_args);
  const std::wstring title = sz::Utf16FromUtf8(sz::kMessageTitle);
  if (!about_run) {
    HWND box = nullptr;
    WaitFor([&] { return (box = FindDialog(title)) != nullptr; }, kStartTimeout);
    const std::string text = box ? ControlText(box, 0xFFFF) : "";
    Check(text.find("'--language") != std::string::npos, started + ": the error box says why", text);
    Check(!::FindWindowW(L"SkinwrightZorbForm1", nullptr), "and no window shows");
    if (box) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    Check(ExitCodeOf(process) == 2, "the program ends with exit code 2");
  } else {
    HWND form = nullptr;
    WaitFor([&] { return (form = ::FindWindowW(L"SkinwrightZorbForm1", nullptr)) && ::IsWindowVisible(form); },
            kStartTimeout);
    Check(form != nullptr, started + ": the window appears");
    // F1 once it takes keys, as a user would press it.
    ::SetForegroundWindow(form);
    WaitForKeys(form);
    PressKey(VK_F1);
    const std::string expected = args[2] == "de"   ? "Über Skinwright Zorb"
                                 : args[2] == "ru" ? "О программе Skinwright Zorb"
                                                   : "About Skinwright Zorb";
    const std::wstring about_title = sz::Utf16FromUtf8(expected);
    HWND about = nullptr;
    WaitFor([&] { return (about = FindDialog(about_title)) != nullptr; }, kShowTimeout);
    std::string shown;  // what shows instead, when it is not there
    if (!about)
      ::EnumWindows([](HWND hwnd, LPARAM list) {
        wchar_t text[256] = {};
        if (::IsWindowVisible(hwnd) && ::GetWindowTextW(hwnd, text, 256))
          *reinterpret_cast<std::string*>(list) += "[" + sz::Utf8FromUtf16(text) + "]";
        return TRUE;
      }, reinterpret_cast<LPARAM>(&shown));
    Check(about != nullptr, "the About box is titled " + expected, shown);
    bool chosen = args[3] == "-";
    for (HWND child = about ? ::GetWindow(about, GW_CHILD) : nullptr; child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      wchar_t caption[64] = {};
      ::SendMessageW(child, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(caption));
      if (!chosen && sz::Utf8FromUtf16(caption) == args[3]) {
        ::SendMessageW(child, BM_CLICK, 0, 0);
        chosen = true;
      }
    }
    Check(chosen, "it offers " + args[3]);
    if (about) ClickButton(about, "OK");
    WaitFor([&] { return !FindDialog(about_title); }, kShowTimeout);
    if (args[3] != "-") {
      HWND told = nullptr;
      WaitFor([&] { return (told = FindDialog(title)) != nullptr; }, kShowTimeout);
      Check(told != nullptr, "choosing it says when it shows");
      if (told) ::PostMessageW(told, WM_COMMAND, IDOK, 0);
      WaitFor([&] { return !FindDialog(title); }, kShowTimeout);
    }
    if (form) ::PostMessageW(form, WM_CLOSE, 0, 0);
    Check(ExitCodeOf(process) == 0, "the window closes with exit code 0");
  }
  std::printf("%s\n", sz::test::CheckFailures() ? "language run FAILED" : "language run passed");
  return sz::test::CheckFailures() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = sz::ProgramArguments(argc, argv);
  if (args.size() >= 4 && args[0] == "--about") return LanguageRun(args);
  if (args.size() >= 3 && args[0] == "--refused") return LanguageRun(args);
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: sz_win_smoke FOLDER (a fresh copy of the program folder)\n");
    return 2;
  }
  // Backslashes, as the program names its own folder in messages.
  std::string folder = args[0];
  if (folder.back() != '\\') folder += '\\';
  std::set<std::string> files = FilesIn(folder);
  const std::wstring exe = sz::Utf16FromUtf8(folder + "SkinwrightZorb.exe");
  const std::wstring manifest = exe + L".manifest";
  Check(::GetFileAttributesW(manifest.c_str()) == INVALID_FILE_ATTRIBUTES, "no manifest before the first start");

  // Started from elsewhere: the program must make its own folder current,
  // yet open the file it is named from the folder it was started in.
  const std::wstring missing = L"Fehlt \u00d6lbild \u590f.bmp";
  std::wstring line = L"\"" + exe + L"\" \"" + missing + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION first = {};
  wchar_t elsewhere[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, elsewhere);
  if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, elsewhere,
                        &startup, &first)) {
    Check(false, "start the program", sz::Win32ErrorText(::GetLastError()));
    return 1;
  }
  ::CloseHandle(first.hThread);
  const bool first_ended = ::WaitForSingleObject(first.hProcess, 60000) == WAIT_OBJECT_0;
  DWORD first_code = 1;
  ::GetExitCodeProcess(first.hProcess, &first_code);
  ::CloseHandle(first.hProcess);
  Check(first_ended && first_code == 0, "the first instance ends at once with exit code 0");

  const DWORD attributes = ::GetFileAttributesW(manifest.c_str());
  Check(attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) ==
                (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
        "the manifest is written, hidden and system");
  // Its version and description come from the program's version resource.
  sz::Bytes manifest_bytes;
  sz::ReadWholeFile(sz::Utf8FromUtf16(manifest), &manifest_bytes, nullptr);
  Check(std::string(manifest_bytes.begin(), manifest_bytes.end()) ==
            sz::VisualStylesManifestText("SkinwrightZorb.exe", std::string(sz::kVersion) + ".0.0",
                                         "Skinwright Zorb"),
        "the manifest names version " + std::string(sz::kVersion) + ".0.0 and the description");

  const std::wstring caption = sz::Utf16FromUtf8(sz::kForm1Caption);
  HWND form = nullptr;
  WaitFor([&] { return (form = ::FindWindowW(nullptr, caption.c_str())) && ::IsWindowVisible(form); },
          kStartTimeout);
  Check(form != nullptr, "the window appears with the caption", sz::kForm1Caption);
  if (!form) return 1;

  DWORD shown_by = 0;
  ::GetWindowThreadProcessId(form, &shown_by);
  const std::vector<Instance> running = Instances(L"SkinwrightZorb.exe");
  Check(shown_by != first.dwProcessId, "the first instance shows no window");
  Check(running.size() == 1 && running[0].pid == shown_by && running[0].parent == first.dwProcessId,
        "relaunched exactly once",
        std::to_string(running.size()) + " instance(s) running");

  const std::wstring title = sz::Utf16FromUtf8(sz::kMessageTitle);
  HWND not_opened = nullptr;
  WaitFor([&] { return (not_opened = FindDialog(title)) != nullptr; }, kShowTimeout);
  const std::string told = not_opened ? ControlText(not_opened, 0xFFFF) : "";
  if (not_opened) {
    // Centred on the window it belongs to, not on the screen.
    RECT box = {}, window = {};
    ::GetWindowRect(not_opened, &box);
    ::GetWindowRect(form, &window);
    const int dx = (box.left + box.right) / 2 - (window.left + window.right) / 2;
    const int dy = (box.top + box.bottom) / 2 - (window.top + window.bottom) / 2;
    Check(::GetWindow(not_opened, GW_OWNER) == form &&
              std::abs(dx) <= (window.right - window.left) / 4 &&
              std::abs(dy) <= (window.bottom - window.top) / 4,
          "the message box is the window's, centred on it",
          "off by " + std::to_string(dx) + ", " + std::to_string(dy));
  }
  const std::string missing_path = sz::Utf8FromUtf16(std::wstring(elsewhere) + missing);
  Check(told.starts_with("Couldn't ") && told.find("'" + missing_path + "'") != std::string::npos,
        "the file named at the start is looked for in the folder started in", told);
  if (not_opened) ::PostMessageW(not_opened, WM_COMMAND, IDOK, 0);
  Check(WaitFor([&] { return !FindDialog(title); }, kShowTimeout), "its message box closes");

  RECT client = {};
  ::GetClientRect(form, &client);
  Check(client.right == sz::TwipsToPixels(sz::kClientWidth) &&
            client.bottom == sz::TwipsToPixels(sz::kClientHeight),
        "client area 325 x 279",
        std::to_string(client.right) + " x " + std::to_string(client.bottom));

  // Each combo box's text field (its edit, inside the edit's margins) holds
  // at least two characters of the combo boxes' font, the dialogs' (the
  // desktop's message font). Font handles are the program's own: the font
  // is made again here.
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT message_font = ::CreateFontIndirectW(&metrics.lfMessageFont);
  ::HDC dc = ::GetDC(nullptr);
  ::HGDIOBJ old_font = ::SelectObject(dc, message_font);
  TEXTMETRICW text_metrics = {};
  ::GetTextMetricsW(dc, &text_metrics);
  ::SelectObject(dc, old_font);
  ::ReleaseDC(nullptr, dc);
  ::DeleteObject(message_font);
  int combos = 0;
  for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) != L"ComboBox") continue;
    ++combos;
    HWND edit = ::FindWindowExW(child, nullptr, L"Edit", nullptr);
    RECT at = {};
    if (edit) ::GetClientRect(edit, &at);
    const LRESULT margins = edit ? ::SendMessageW(edit, EM_GETMARGINS, 0, 0) : 0;
    const int field = at.right - LOWORD(margins) - HIWORD(margins);
    Check(text_metrics.tmAveCharWidth > 0 && field >= 2 * text_metrics.tmAveCharWidth,
          "a combo box's text field holds two characters",
          std::to_string(field) + " pixels, characters " +
              std::to_string(text_metrics.tmAveCharWidth));
  }
  Check(combos == 2, "two combo boxes", std::to_string(combos));

  const sz::Image blue_sky = LoadPicture(folder + "sample1.bmp");
  CheckShows(form, blue_sky, "the screen area shows the Blue Sky sample in the phone's colours");

  // The keyboard: the tab strip has the focus at start.
  ::SetForegroundWindow(form);
  WaitFor([&] { return ::GetForegroundWindow() == form; }, kShowTimeout);

  // Phone colours off and on again, each choice saved in the user's
  // settings (in this Wine prefix's own profile).
  const std::string settings = sz::UserSettingsPath();
  auto settings_say = [&](const std::string& want) {
    return WaitFor([&] {
      sz::Bytes bytes;
      return sz::ReadWholeFile(settings, &bytes, nullptr) && std::string(bytes.begin(), bytes.end()) == want;
    }, kShowTimeout);
  };
  PressKey('L', false, true);
  CheckShows(form, blue_sky, "Ctrl+L shows the 24-bit screen", false);
  Check(settings_say("phone-colours=off\n"), "the choice is saved in " + settings);
  PressKey('L', false, true);
  CheckShows(form, blue_sky, "Ctrl+L again shows the phone's colours");
  Check(settings_say("phone-colours=on\n"), "and saved again");
  PressKey(VK_RIGHT);
  const sz::Image beach = LoadPicture(folder + "sample2.bmp");
  CheckShows(form, beach, "the Right arrow selects Beach and shows its sample");

  PressKey(VK_TAB, true);
  PressKey(VK_SPACE);
  const std::wstring new_bmp = sz::Utf16FromUtf8(folder + "new.bmp");
  Check(WaitFor([&] { return ::GetFileAttributesW(new_bmp.c_str()) != INVALID_FILE_ATTRIBUTES; },
                kShowTimeout),
        "Shift+Tab and Space press the hidden test button: new.bmp is written");
  sz::Image stamped = beach;
  const sz::Image banner = LoadPicture(folder + "banner.bmp");
  for (int y = 0; y < sz::kBannerHeight && !banner.empty(); ++y)
    for (int x = 0; x < sz::kScreenWidth; ++x) stamped.At(x, y) = banner.At(x, y);
  CheckShows(form, stamped, "the banner is stamped on the Beach screen");

  files.insert("new.bmp");

  // Command1, reached from the test button with Tab past the tab strip and
  // the screen. A picture no sample looks like, in a name with a space.
  const std::string picture = folder + "import me.bmp";
  sz::Image stripes = sz::Image::Make(180, 230);
  for (int y = 0; y < stripes.height; ++y)
    for (int x = 0; x < stripes.width; ++x)
      stripes.At(x, y) = ((x + y) / 8) % 2 ? sz::Rgb(240, 120, 0) : sz::Rgb(0, 90, 200);
  sz::Error err;
  Check(sz::SaveBmp24(picture, stripes, &err), "write a picture to import", err.message);
  files.insert("import me.bmp");
  for (int i = 0; i < 3; ++i) PressKey(VK_TAB);
  PressKey(VK_SPACE);
  // The screens as the core makes them, to compare with.
  std::unique_ptr<sz::Theme> theme;
  HWND dialog = nullptr;
  WaitFor([&] { return (dialog = FindDialog(L"BMP, JPG, GIF")) != nullptr; }, kShowTimeout);
  Check(dialog != nullptr, "Command1 opens the Open dialog titled \"BMP, JPG, GIF\"");
  if (dialog) {
    // 0x470 is cmb1, the file type box.
    Check(ControlText(dialog, 0x470) == "All pictures and themes",
          "it opens listing every kind of file the program reads", ControlText(dialog, 0x470));
    ::SetForegroundWindow(dialog);
    TypeText(sz::Utf16FromUtf8(picture));
    PressKey(VK_RETURN);
    Check(WaitFor([&] { return !FindDialog(L"BMP, JPG, GIF"); }, kShowTimeout), "the dialog closes");
    theme = sz::Theme::Load(folder, &err);
    if (theme && sz::ImportPicture(*theme, 2, picture, sz::TextOptions(), &err))
      CheckShows(form, theme->screen(2).drawn(), "the picture is imported into Beach, decorated");
    else
      Check(false, "import the picture here too", err.message);
  }

  // Drops: one on the buttons is refused, one on the screen area imported
  // into the selected palette. The refused one is dropped while Beach is
  // selected and the other on City, so Beach shows whether it was refused.
  // Beach has a picture now, which the arrows would move: Ctrl+Tab and
  // Ctrl+Shift+Tab change the tab, wherever the focus is.
  const std::string dropped = folder + "sample4.bmp";
  Check(DropFile(form, dropped, {260, 120}), "drop a file on the buttons");
  PressKey(VK_TAB, false, true);
  CheckShows(form, LoadPicture(folder + "sample3.bmp"), "Ctrl+Tab shows City's sample");
  Check(DropFile(form, dropped, {100, 150}), "drop a file on the screen area");
  if (theme && sz::ImportPicture(*theme, 3, dropped, sz::TextOptions(), &err))
    CheckShows(form, theme->screen(3).drawn(), "the dropped file is imported into City");
  else
    Check(false, "import the dropped file here too", err.message);
  PressKey(VK_TAB, true, true);
  if (theme)
    CheckShows(form, theme->screen(2).drawn(),
               "Ctrl+Shift+Tab: Beach still shows its import, the drop off the screen was refused");
  // The focus stayed on Command1; Save SIS is the next.

  // A wallpaper that names none makes makesis fail: the message comes with
  // makesis's own output, shown in a dialog of the program's own below the
  // message, never appended to a message box.
  PressKey(VK_TAB);
  PressKey(VK_TAB);  // the wallpaper box
  PressKey(VK_END);
  PressKey(VK_BACK);
  TypeText(L"7");
  PressKey(VK_TAB, true);  // back to Save SIS
  PressKey(VK_SPACE);
  HWND failed = nullptr;
  WaitFor([&] { return (failed = FindDialog(title)) != nullptr; }, kStartTimeout);
  HWND details = failed ? ::GetDlgItem(failed, 102) : nullptr;  // the details box
  const std::string failure = failed ? ControlText(failed, 101) : "";  // the message
  Check(failure.starts_with("Save SIS failed at step 10 of 11"), "a failed Save SIS says which step",
        failure);
  // Asked by message: another process's control keeps its text to itself.
  const LRESULT details_length = details ? ::SendMessageW(details, WM_GETTEXTLENGTH, 0, 0) : 0;
  Check(details_length > 0 &&
            (::GetWindowLongPtrW(details, GWL_STYLE) & (ES_MULTILINE | ES_READONLY | WS_VSCROLL)) ==
                (ES_MULTILINE | ES_READONLY | WS_VSCROLL),
        "makesis's output shows in a scrollable read-only box of its own",
        std::to_string(details_length) + " characters");
  RECT failed_at = {};
  if (failed) ::GetWindowRect(failed, &failed_at);
  Check(failed && failed_at.bottom - failed_at.top <= ::GetSystemMetrics(SM_CYSCREEN),
        "the dialog fits the screen", std::to_string(failed_at.bottom - failed_at.top));
  if (failed) ::PostMessageW(failed, WM_COMMAND, IDOK, 0);
  WaitFor([&] { return !FindDialog(title); }, kShowTimeout);
  PressKey(VK_TAB);  // the wallpaper box again
  PressKey(VK_END);
  PressKey(VK_BACK);
  TypeText(L"1");
  PressKey(VK_TAB, true);

  // Save SIS again: the real converters under Wine.
  PressKey(VK_SPACE);
  HWND box = nullptr;
  WaitFor([&] { return (box = FindDialog(title)) != nullptr; }, kStartTimeout);
  const std::string said = box ? ControlText(box, 0xFFFF) : "";  // the message box's text
  Check(said.starts_with("Saved the theme as '" + folder + "skinwright.sis', in the folder '") &&
            said.ends_with("'.\n\nOpen the folder?"),
        "Save SIS says it is done and offers its folder", said);
  if (box) ::PostMessageW(box, WM_COMMAND, IDNO, 0);
  WaitFor([&] { return !FindDialog(title); }, kShowTimeout);
  files.insert("skinwright.sis");
  std::set<std::string> left = FilesIn(folder);
  // The clean-up script names the manifest too. Windows' `del` leaves a
  // hidden file; Wine's deletes it, so here it may go either way.
  files.erase("SkinwrightZorb.exe.manifest");
  left.erase("SkinwrightZorb.exe.manifest");
  std::string extra;
  for (const std::string& name : left)
    if (!files.count(name)) extra += " " + name;
  for (const std::string& name : files)
    if (!left.count(name)) extra += " -" + name;
  Check(extra.empty(), "skinwright.sis is there and no work file is left", extra);

  // The keys on the screen: from Save SIS back past Command1. Beach's
  // picture moved one pixel right, as the core moves it.
  const std::wstring screen_class = L"SkinwrightZorbPicture";
  WaitForKeys(form);
  PressKey(VK_TAB, true);
  PressKey(VK_TAB, true);
  Check(WaitFor([&] { return ClassOf(FocusOf(form)) == screen_class; }, kShowTimeout),
        "Shift+Tab from Save SIS reaches the screen");
  const sz::PixelRect surfaces = sz::Pixels(sz::kSurfaces);
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
  const sz::Colour frame_wanted =
      sz::Rgb(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight));
  Check(WaitFor([&] { return Grab(form, {surfaces.left, surfaces.top}, 1, 1).At(0, 0) == frame_wanted; },
                kShowTimeout),
        "the focused screen's frame is in the highlight colour");
  // The Menu key and Shift+F10 open the screen's menu at its centre.
  struct MenuKey {
    WORD key;
    bool shift;
    const char* name;
  };
  for (const MenuKey& k : {MenuKey{VK_APPS, false, "the Menu key"}, MenuKey{VK_F10, true, "Shift+F10"}}) {
    HWND screen = FocusOf(form);
    RECT area = {};
    ::GetClientRect(screen, &area);
    POINT centre = {area.right / 2, area.bottom / 2};
    ::ClientToScreen(screen, &centre);
    PressKey(k.key, k.shift);
    HWND menu = nullptr;
    WaitFor([&] { return (menu = ::FindWindowW(L"#32768", nullptr)) && ::IsWindowVisible(menu); },
            kShowTimeout);
    RECT at = {};
    if (menu) ::GetWindowRect(menu, &at);
    Check(menu && at.left == centre.x && at.top == centre.y,
          std::string(k.name) + " opens the screen's menu at its centre",
          std::to_string(at.left) + ", " + std::to_string(at.top));
    PressKey(VK_ESCAPE);
    WaitFor([&] { return !::IsWindow(menu) || !::IsWindowVisible(menu); }, kShowTimeout);
  }
  sz::Image before, moved;
  if (theme) {
    before = theme->screen(2).drawn();
    const bool placed = sz::PlacePicture(*theme, 2, sz::Moved(theme->placed(2).placement(), 1, 0),
                                         sz::TextOptions(), &err);
    Check(placed, "move the picture here too", err.message);
    moved = theme->screen(2).drawn();
    Check(FirstDifference(before, moved) != "", "the move changes the screen");
    PressKey(VK_RIGHT);
    CheckShows(form, moved, "the Right arrow on the screen moves the picture one pixel");
    PressKey('Z', false, true);
    CheckShows(form, before, "Ctrl+Z shows the screen as it was before the move");
    PressKey('Y', false, true);
    CheckShows(form, moved, "Ctrl+Y shows it moved again");

    // Lines around, typed and chosen from the list: the picture is composed
    // again at once, with or without its side lines.
    sz::TextOptions no_lines;
    no_lines.lines_text = "N";
    sz::Image without = moved;
    Check(sz::ComposeScreen(*theme, 2, no_lines, &without, &err) &&
              FirstDifference(without, moved) != "",
          "compose the picture without side lines here too", err.message);
    for (int i = 0; i < 4; ++i) PressKey(VK_TAB);  // past the buttons and the wallpaper box
    PressKey(VK_END);
    PressKey(VK_BACK);
    TypeText(L"N");
    CheckShows(form, without, "N typed into Lines around takes the side lines away");
    PressKey(VK_F4);  // the list opens
    PressKey(VK_UP);
    PressKey(VK_RETURN);
    CheckShows(form, moved, "Y chosen from the box's list brings them back");
    for (int i = 0; i < 4; ++i) PressKey(VK_TAB, true);  // back to the screen
  }

  // Save SIS as: the common dialog, given a name without an ending.
  PressKey('S', true, true);
  HWND save_dialog = nullptr;
  WaitFor([&] { return (save_dialog = FindDialog(L"Save SIS as")) != nullptr; }, kShowTimeout);
  Check(save_dialog != nullptr, "Ctrl+Shift+S opens the Save dialog titled \"Save SIS as\"");
  const std::string saved_as = folder + "my theme.sis";
  if (save_dialog) {
    // The name box: edt1 in Wine's dialog, cmb13 in Windows'.
    HWND name = ::GetDlgItem(save_dialog, 0x480);
    if (!name) name = ::GetDlgItem(save_dialog, 0x47c);
    wchar_t offered[MAX_PATH] = {};
    if (name) ::SendMessageW(name, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(offered));
    Check(sz::Utf8FromUtf16(offered) == "skinwright.sis", "it offers skinwright.sis",
          sz::Utf8FromUtf16(offered));
    const std::wstring typed = sz::Utf16FromUtf8(folder + "my theme");
    if (name) ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    ::PostMessageW(save_dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Check(WaitFor([&] { return !FindDialog(L"Save SIS as"); }, kShowTimeout), "the Save dialog closes");
    HWND done = nullptr;
    WaitFor([&] { return (done = FindDialog(title)) != nullptr; }, kStartTimeout);
    const std::string told = done ? ControlText(done, 0xFFFF) : "";
    Check(told.starts_with("Saved the theme as '" + saved_as + "'"), "Save SIS as says where", told);
    if (done) ::PostMessageW(done, WM_COMMAND, IDNO, 0);
    WaitFor([&] { return !FindDialog(title); }, kShowTimeout);
    Check(::GetFileAttributesW(sz::Utf16FromUtf8(saved_as).c_str()) != INVALID_FILE_ATTRIBUTES,
          "the package is saved as " + saved_as);
  }

  // Save SIS as into a folder named in Cyrillic with an umlaut.
  const std::string cyrillic_folder = folder + "тест ü";
  ::CreateDirectoryW(sz::Utf16FromUtf8(cyrillic_folder).c_str(), nullptr);
  const std::string cyrillic = cyrillic_folder + "\\тема.sis";
  WaitForKeys(form);
  PressKey('S', true, true);
  WaitFor([&] { return (save_dialog = FindDialog(L"Save SIS as")) != nullptr; }, kShowTimeout);
  if (save_dialog) {
    HWND name = ::GetDlgItem(save_dialog, 0x480);
    if (!name) name = ::GetDlgItem(save_dialog, 0x47c);
    const std::wstring typed = sz::Utf16FromUtf8(cyrillic_folder + "\\тема");
    if (name) ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    ::PostMessageW(save_dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    WaitFor([&] { return !FindDialog(L"Save SIS as"); }, kShowTimeout);
    HWND done = nullptr;
    WaitFor([&] { return (done = FindDialog(title)) != nullptr; }, kStartTimeout);
    const std::string told = done ? ControlText(done, 0xFFFF) : "";
    Check(told.starts_with("Saved the theme as '" + cyrillic + "', in the folder '" +
                           cyrillic_folder + "'"),
          "Save SIS as names a Cyrillic path as it is", told);
    if (done) ::PostMessageW(done, WM_COMMAND, IDNO, 0);
    WaitFor([&] { return !FindDialog(title); }, kShowTimeout);
    Check(::GetFileAttributesW(sz::Utf16FromUtf8(cyrillic).c_str()) != INVALID_FILE_ATTRIBUTES,
          "the package is saved as " + cyrillic);
  } else {
    Check(false, "Ctrl+Shift+S opens the Save dialog again");
  }

  // About: F1, and the entry the window adds to its system menu (its
  // command is 0x0010), in a task dialog; from the menu, Русский is chosen.
  for (const bool from_menu : {false, true}) {
    if (from_menu)
      ::PostMessageW(form, WM_SYSCOMMAND, 0x0010, 0);
    else
      PressKey(VK_F1);
    HWND about = nullptr;
    WaitFor([&] { return (about = FindDialog(L"About Skinwright Zorb")) != nullptr; }, kShowTimeout);
    const std::string text = about ? StaticTexts(about) : "";
    Check(text.find(std::string("Skinwright Zorb ") + sz::kVersion + "\n") != std::string::npos,
          from_menu ? "the system menu's About entry shows the About box"
                    : "F1 shows the About box, titled \"About Skinwright Zorb\"",
          text);
    const std::vector<std::string> captions = about ? ButtonCaptions(about) : std::vector<std::string>{};
    std::string listed;
    for (const std::string& caption : captions) listed += "[" + caption + "]";
    Check(listed.find("[The desktop's language][English][Deutsch][Русский]") != std::string::npos,
          "it offers each language by its own name", listed);
    if (from_menu && about) {
      for (HWND child = ::GetWindow(about, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t caption[64] = {};
        ::SendMessageW(child, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(caption));
        if (sz::Utf8FromUtf16(caption) == "Русский") ::SendMessageW(child, BM_CLICK, 0, 0);
      }
    }
    if (about) ClickButton(about, "OK");
    WaitFor([&] { return !FindDialog(L"About Skinwright Zorb"); }, kShowTimeout);
  }
  HWND next_time = nullptr;
  WaitFor([&] { return (next_time = FindDialog(title)) != nullptr; }, kShowTimeout);
  const std::string next_text = next_time ? ControlText(next_time, 0xFFFF) : "";
  Check(next_text == "Skinwright Zorb will show Русский the next time it starts.",
        "choosing Русский says when it shows", next_text);
  if (next_time) ::PostMessageW(next_time, WM_COMMAND, IDOK, 0);
  WaitFor([&] { return !FindDialog(title); }, kShowTimeout);
  Check(WaitFor([&] { return sz::Settings::Read(settings).Value("language") == "ru"; }, kShowTimeout),
        "and keeps the choice in the settings");

  // A change after the save: the close asks.
  Check(WaitForKeys(form, screen_class), "the screen has the focus again after the dialogs");
  PressKey(VK_LEFT);
  CheckShows(form, before, "the Left arrow moves the picture back");
  // That theme dropped on the screen area asks first, naming it as it is; No keeps the change.
  Check(DropFile(form, cyrillic, {100, 150}, false), "drop the Cyrillic theme on the screen area");
  HWND open_question = nullptr;
  WaitFor([&] { return (open_question = FindDialog(title)) != nullptr; }, kShowTimeout);
  const std::string asked = open_question ? ControlText(open_question, 0xFFFF) : "";
  Check(asked.starts_with("Open the theme '" + cyrillic + "'?"),
        "opening it over the change asks with its name", asked);
  if (open_question) ::PostMessageW(open_question, WM_COMMAND, IDNO, 0);
  WaitFor([&] { return !FindDialog(title); }, kShowTimeout);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(form, &pid);
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  const std::vector<std::string> close_captions = {sz::kCloseSaveCaption, sz::kCloseDontSaveCaption,
                                                   sz::kCloseCancelCaption};
  // Closes the window and answers the question with `answer`; whether it
  // was asked with the three buttons.
  auto close_answering = [&](const std::string& answer) {
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    HWND question = nullptr;
    WaitFor([&] { return (question = FindDialog(title)) != nullptr; }, kShowTimeout);
    const std::vector<std::string> captions = question ? ButtonCaptions(question) : std::vector<std::string>{};
    std::string listed;
    for (const std::string& caption : captions) listed += "[" + caption + "]";
    Check(captions == close_captions, "closing with changes asks, with three buttons", listed);
    return question && ClickButton(question, answer);
  };
  if (close_answering(sz::kCloseCancelCaption)) {
    WaitFor([&] { return !FindDialog(title); }, kShowTimeout);
    // Answered once the window takes messages again.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 20000, &ignored);
    Check(::IsWindow(form) && ::IsWindowVisible(form), "Cancel keeps the window");
  }
  close_answering(sz::kCloseDontSaveCaption);
  const bool closed = process && ::WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
  DWORD code = 1;
  if (process) {
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
  }
  Check(closed && code == 0, "\"Don't save\" ends the program with exit code 0");

  std::printf("%s\n", sz::test::CheckFailures() ? "smoke test FAILED" : "smoke test passed");
  return sz::test::CheckFailures() ? 1 : 0;
}
