#include <windows.h>

#include <string>

#include "os/file_util.h"
#include "os/utf8_path.h"
#include "os/win32_win.h"
#include "os/translate.h"

namespace sz {
namespace {

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// A path from GetFinalPathNameByHandle without its "\\?\" prefix, so that
// messages and later calls see the usual form.
std::wstring WithoutLongPrefix(std::wstring path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// The file a symbolic link (or junction) finally names; the path itself for
// anything else, existing or not.
bool ResolveTarget(const std::wstring& path, std::wstring* target, DWORD* error) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    *target = path;
    return true;
  }
  HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A link to nothing: the link itself is what gets replaced.
    *target = path;
    return true;
  }
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(file, final_path.data(),
                                        static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
  if (n >= final_path.size()) {
    final_path.resize(n);
    n = ::GetFinalPathNameByHandleW(file, final_path.data(), n, VOLUME_NAME_DOS);
  }
  *error = ::GetLastError();
  ::CloseHandle(file);
  if (n == 0 || n >= final_path.size()) return false;
  final_path.resize(n);
  *target = WithoutLongPrefix(final_path);
  return true;
}

// A name nobody can guess in advance; CREATE_NEW makes it exclusive anyway.
// IsAtomicSaveLeftover recognises it (and it plus ".old") when a killed run
// left it.
std::wstring TempSuffix(unsigned attempt) {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  const unsigned long long mix =
      (static_cast<unsigned long long>(now.QuadPart) * 0x9E3779B97F4A7C15ull) ^
      (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^ attempt;
  wchar_t text[32];
  ::wsprintfW(text, L".tmp%06x", static_cast<unsigned>(mix % 0x1000000));
  return text;
}

// What a replaced file keeps of the old one's attributes; read-only is left
// out, so a read-only target refuses to be replaced, as the system does.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The system refuses to replace a file that someone holds open, even one
// opened to allow it (as our picture sources are). Such a file can still be
// renamed, so it steps aside, the new file takes its name, and the old one is
// deleted (it goes when its last user closes it). A read-only file is not
// replaced this way either. On failure the old file is put back and the
// error of the call that failed is kept; a file that cannot even be renamed
// because someone holds it open without sharing gives that error instead.
bool ReplaceOpenFile(const std::wstring& temp, const std::wstring& target, DWORD through) {
  DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    ::SetLastError(error);
    return false;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring aside = target + TempSuffix(attempt) + L".old";
    if (!::MoveFileExW(target.c_str(), aside.c_str(), 0)) {
      const DWORD why = ::GetLastError();
      if (why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS) continue;
      // Held open without sharing: that, not the replace's bare "access
      // denied", is the reason to give.
      if (why == ERROR_SHARING_VIOLATION) error = why;
      break;
    }
    if (::MoveFileExW(temp.c_str(), target.c_str(), through)) {
      ::DeleteFileW(aside.c_str());
      return true;
    }
    error = ::GetLastError();
    ::MoveFileExW(aside.c_str(), target.c_str(), 0);
    break;
  }
  ::SetLastError(error);
  return false;
}

// False for an existing name that is not a file on disk: a device (NUL,
// COM1) or a pipe. Saving over one would replace somebody else's object.
// Nothing there, or nothing that can be opened to ask, counts as a file: the
// rename then decides.
bool IsDiskFileOrNothing(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  return disk;
}

}  // namespace

bool AtomicFile::Failed(Error* err, int platform_error) {
  Abandon();
  return FailWin32(err, verb_, path_, static_cast<DWORD>(platform_error));
}

bool AtomicFile::Open(const std::string& path, Error* err, const char* verb,
                      Durability durability, NameOwner owner) {
  Abandon();
  path_ = path;
  verb_ = verb;
  durability_ = durability;
  end_ = 0;
  if (NamesDevice(path)) return Fail(err, verb_, path_, Tr("not a regular file"));
  std::wstring target;
  DWORD error = 0;
  if (owner == NameOwner::kProgram) {
    // A link (or junction) under the name is deleted as a link: DeleteFileW
    // and RemoveDirectoryW remove a reparse point, never what it points to.
    target = Utf16FromUtf8(path);
    const DWORD own = ::GetFileAttributesW(target.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !((own & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(target.c_str())
                                           : ::DeleteFileW(target.c_str())))
      return Failed(err, static_cast<int>(::GetLastError()));
  } else if (!ResolveTarget(Utf16FromUtf8(path), &target, &error)) {
    return Failed(err, static_cast<int>(error));
  }
  target_ = Utf8FromUtf16(target);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Fail(err, verb_, path_, Tr("it is a folder"));
  if (!IsDiskFileOrNothing(target)) return Fail(err, verb_, path_, Tr("not a regular file"));
  const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES || owner == NameOwner::kProgram
                         ? 0
                         : attributes & kKeptAttributes;

  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring temp = target + TempSuffix(attempt);
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | kept, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      temp_ = Utf8FromUtf16(temp);
      return true;
    }
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt == 100) return Failed(err, error);
  }
}

bool AtomicFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size, Error* err) {
  if (handle_ == -1) return Fail(err, verb_, path_, Tr("the file is not open"));
  auto p = static_cast<const char*>(data);
  std::uint64_t at = offset;
  while (size > 0) {
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle_), p, chunk, &written, &where))
      return Failed(err, static_cast<int>(::GetLastError()));
    p += written;
    at += written;
    size -= written;
  }
  if (at > end_) end_ = at;
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size, Error* err) {
  return WriteAt(end_, data, size, err);
}

bool AtomicFile::Commit(Error* err) {
  if (handle_ == -1) return Fail(err, verb_, path_, Tr("the file is not open"));
  // Data the disk refuses shows up at the latest here.
  if (durability_ == Durability::kFlushed && !::FlushFileBuffers(AsHandle(handle_)))
    return Failed(err, static_cast<int>(::GetLastError()));
  const HANDLE file = AsHandle(handle_);
  handle_ = -1;
  const std::wstring temp = Utf16FromUtf8(temp_);
  const std::wstring target = Utf16FromUtf8(target_);
  const DWORD through = durability_ == Durability::kFlushed ? MOVEFILE_WRITE_THROUGH : 0;
  if (!::CloseHandle(file) ||
      (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | through) &&
       !ReplaceOpenFile(temp, target, through))) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    temp_.clear();
    return FailWin32(err, verb_, path_, error);
  }
  temp_.clear();
  return true;
}

void AtomicFile::Abandon() {
  if (handle_ != -1) {
    ::CloseHandle(AsHandle(handle_));
    handle_ = -1;
  }
  if (!temp_.empty()) {
    ::DeleteFileW(Utf16FromUtf8(temp_).c_str());
    temp_.clear();
  }
}

}  // namespace sz
