/*
 * Does the renaming through the Win32 wide-character calls, converting the UTF-8 paths on the way
 * in and the new name on the way out. An empty placeholder claims a fresh name, retried on a
 * clash, before the file is moved over it.
 */
#include <windows.h>

#include "os/set_aside.h"
#include "os/win32_win.h"

namespace sz {

bool SetFileAside(const std::string& path, std::string* aside, const char* verb, Error* err) {
  aside->clear();
  const std::wstring wide = Utf16FromUtf8(path);
  if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A missing folder counts as nothing to set aside, just like a missing file.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    return FailWin32(err, verb, path, error);
  }
  // The placeholder is ours alone (CREATE_NEW); the move then replaces it,
  // never anybody else's file.
  for (unsigned attempt = 0;; ++attempt) {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    const unsigned long long mix =
        (static_cast<unsigned long long>(now.QuadPart) * 0x9E3779B97F4A7C15ull) ^
        (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^ attempt;
    // The remainder fits in 24 bits, so zero padding gives exactly the six characters
    // IsSetAsideName expects: 0x2a becomes "00002a".
    wchar_t suffix[32];
    ::wsprintfW(suffix, L".earlier%06x", static_cast<unsigned>(mix % 0x1000000));
    const std::wstring name = wide + suffix;
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // Only a taken name is worth another try; the 101st clash is reported.
      if (error == ERROR_FILE_EXISTS && attempt < 100) continue;
      return FailWin32(err, verb, path, error);
    }
    ::CloseHandle(file);
    // The placeholder was opened without sharing, so its handle has to be closed before this can
    // replace it.
    if (!::MoveFileExW(wide.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const DWORD error = ::GetLastError();
      ::DeleteFileW(name.c_str());
      return FailWin32(err, verb, path, error);
    }
    *aside = Utf8FromUtf16(name);
    return true;
  }
}

bool PutFileBack(const std::string& aside, const std::string& path, const char* verb, Error* err) {
  if (!::MoveFileExW(Utf16FromUtf8(aside).c_str(), Utf16FromUtf8(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING))
    return FailWin32(err, verb, path, ::GetLastError());
  return true;
}

}  // namespace sz
