#include <windows.h>
#include <shellapi.h>

#include <io.h>

#include "os/utf8_path.h"
#include "os/win32_win.h"

namespace sz {

bool NamesDevice(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$")
    return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '0' && upper[3] <= '9';
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return ::_wfopen(Utf16FromUtf8(path).c_str(), Utf16FromUtf8(mode).c_str());
}

bool RegularFileSize(std::FILE* file, std::uint64_t* size) {
  // A device (NUL, CON, COM1) or a pipe is not a disk file; a folder cannot
  // be opened as a stream at all.
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  LARGE_INTEGER bytes;
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileSizeEx(handle, &bytes))
    return false;
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

// The C runtime's argv is in the ANSI code page, which loses every letter
// outside it: the arguments are taken from the UTF-16 command line instead,
// split by the system's own rules.
std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!words) return args;
  for (int i = 1; i < n; ++i) args.push_back(Utf8FromUtf16(words[i]));
  ::LocalFree(words);
  return args;
}

}  // namespace sz
