// What the Windows files of the platform layer share. Paths and texts are
// UTF-8 everywhere in the program and UTF-16 at each Windows call; system
// error numbers become our errors here.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "os/error.h"

namespace sz {

// Invalid sequences become U+FFFD either way.
std::wstring Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::wstring_view utf16);

// The code for a GetLastError() value.
ErrorCode ErrorCodeFromWin32(DWORD error);

// The reason for a GetLastError() value, worded as on POSIX for the common
// ones ("No such file or directory", "Permission denied", ...) so messages
// read the same on both; a sharing violation, which POSIX lacks, as "it is
// open in another program"; otherwise the system's own text.
std::string Win32ErrorText(DWORD error);

// Fail() with Win32ErrorText and ErrorCodeFromWin32.
bool FailWin32(Error* err, std::string_view verb, std::string_view path, DWORD error);

// The string `name` ("FileDescription") of a version resource `block`, as
// GetFileVersionInfoW fills it, in the language and code page its
// Translation names. False, and *value untouched, when it has none.
bool VersionInfoString(const std::string& block, const wchar_t* name, std::string* value);

}  // namespace sz
