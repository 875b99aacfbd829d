/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error numbers into the program's own
 * errors. One table maps a Windows error to an errno value, and both the error code and the
 * wording start from it; a sharing violation shares the code of a denied access but has its own
 * text. FailWin32 joins the two into one Fail call. The version lookup stands apart and uses only
 * the text conversion.
 */
#include "os/win32_win.h"
#include "os/translate.h"

#include <cerrno>
#include <cstring>

namespace sz {

std::wstring Utf16FromUtf8(std::string_view utf8) {
  // The conversion call fails on a length of zero, so empty text is answered here.
  if (utf8.empty()) return std::wstring();
  // The first call only measures. With an explicit length no terminator is counted, so n is
  // exactly the string's size.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8FromUtf16(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

namespace {

// The POSIX error number that means the same, or 0.
int ErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    // No errno value is 0, so both callers can test it as "no match".
    default:
      return 0;
  }
}

}  // namespace

ErrorCode ErrorCodeFromWin32(DWORD error) {
  const int e = ErrnoFromWin32(error);
  return e ? ErrorCodeFromErrno(e) : ErrorCode::kOther;
}

std::string Win32ErrorText(DWORD error) {
  // POSIX has no word for it, and "Permission denied" would send the user
  // to look at permissions that are fine.
  if (error == ERROR_SHARING_VIOLATION) return Tr("it is open in another program");
  if (const int e = ErrnoFromWin32(error)) return std::strerror(e);
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast. Inserts such
  // as %1 stay as they are, since no arguments are passed. On failure n is 0 and text stays null.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring_view view(text ? text : L"", n);
  // System messages end in a full stop and a line break: "The handle is invalid.\r\n" becomes "The
  // handle is invalid".
  while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' ' ||
                           view.back() == L'.'))
    view.remove_suffix(1);
  std::string out = view.empty() ? Tr("system error {1}", {std::to_string(error)}) : Utf8FromUtf16(view);
  if (text) ::LocalFree(text);
  return out;
}

bool FailWin32(Error* err, std::string_view verb, std::string_view path, DWORD error) {
  return Fail(err, verb, path, Win32ErrorText(error), ErrorCodeFromWin32(error));
}

bool VersionInfoString(const std::string& block, const wchar_t* name, std::string* value) {
  struct Translation {
    WORD language;
    WORD code_page;
  }* translation = nullptr;
  UINT size = 0;
  // Only the first language and code page pair is used. The pointers returned point into block, so
  // nothing is freed.
  if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &size) ||
      size < sizeof *translation)
    return false;
  wchar_t key[128];
  ::wsprintfW(key, L"\\StringFileInfo\\%04x%04x\\%s", translation->language,
              translation->code_page, name);
  wchar_t* text = nullptr;
  if (!::VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&text), &size) || !text)
    return false;
  // The size may count the terminator, so the text is cut at the first NUL; without one, find
  // gives npos and all of it is kept.
  const std::wstring_view found(text, size);
  *value = Utf8FromUtf16(found.substr(0, found.find(L'\0')));
  return true;
}

}  // namespace sz
