#include <windows.h>
#include <commctrl.h>

#include <string>

#include "os/manifest.h"
#include "os/process.h"
#include "os/win32_win.h"

namespace sz {
namespace {

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The version and file description from the program's version resource:
// "0.0.0.0" and "" when it has none. The revision is the resource's fourth
// number, where the version resources of the window's design keep it.
void ReadVersionInfo(const std::wstring& module, std::string* version, std::string* description) {
  *version = ManifestVersion(0, 0, 0);
  description->clear();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(module.c_str(), &ignored);
  if (size == 0) return;
  std::string block(size, '\0');
  if (!::GetFileVersionInfoW(module.c_str(), 0, size, block.data())) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size) &&
      fixed_size >= sizeof *fixed) {
    *version = ManifestVersion(HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                               LOWORD(fixed->dwFileVersionLS));
  }
  VersionInfoString(block, L"FileDescription", description);
}

// Writes the whole text to a new file; on failure nothing is left behind, so
// a damaged manifest can never stop the program from starting.
bool WriteNewFile(const std::wstring& path, const std::string& text) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                              nullptr) &&
                  written == text.size();
  const bool closed = ::CloseHandle(file);
  if (ok && closed) return true;
  ::DeleteFileW(path.c_str());
  return false;
}

}  // namespace

void EnsureVisualStylesManifest() {
  ::InitCommonControls();
  const std::wstring module = ModulePath();
  const std::size_t slash = module.find_last_of(L"\\/");
  if (module.empty() || slash == std::wstring::npos) return;
  const std::wstring folder = module.substr(0, slash + 1);
  std::wstring stem = module.substr(slash + 1);
  if (const std::size_t dot = stem.rfind(L'.'); dot != std::wstring::npos) stem.resize(dot);

  const std::wstring manifest = folder + stem + L".exe.manifest";
  // Hidden and system files count: that is how it was written.
  if (::GetFileAttributesW(manifest.c_str()) != INVALID_FILE_ATTRIBUTES) return;

  std::string version, description;
  ReadVersionInfo(module, &version, &description);
  const std::string stem_utf8 = Utf8FromUtf16(stem);
  if (!WriteNewFile(manifest, VisualStylesManifestText(stem_utf8 + ".exe", version, description)))
    return;
  if (!::SetFileAttributesW(manifest.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    return;

  // The manifest is read when a program starts, so this instance can't use
  // it: start again with the same arguments and end. Any failure here goes
  // on to the window, never into a loop of relaunches.
  const std::string own_line = Utf8FromUtf16(::GetCommandLineW());
  std::wstring line = Utf16FromUtf8(
      RelaunchCommandLine(Utf8FromUtf16(folder), stem_utf8, CommandLineArguments(own_line)));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  const std::wstring program = folder + stem + L".exe";
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
    return;
  // The new instance may take the foreground from us.
  ::AllowSetForegroundWindow(process.dwProcessId);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::ExitProcess(0);
}

}  // namespace sz
