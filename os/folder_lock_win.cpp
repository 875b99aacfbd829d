#include <windows.h>

#include "os/folder_lock.h"
#include "os/win32_win.h"
#include "os/translate.h"

namespace sz {

namespace {

// How often an open refused with "access denied" is tried again: a lock
// file its last holder has just closed is being deleted, and refuses every
// open until the system is done with it, which takes moments. A folder or a
// read-only file under the name refuses for ever and outlasts the tries.
constexpr int kDeniedTries = 50;
constexpr DWORD kDeniedPauseMs = 10;

}  // namespace

LockOutcome FolderLock::TryAcquire(const std::string& folder, const std::string& lock_file,
                                   const char* verb, Error* err) {
  Release();
  const std::wstring path = Utf16FromUtf8(folder + lock_file);
  // Opened unshared, the file is the lock: nobody else can open it while the
  // handle lives, and the system closes the handle when the holder ends in
  // any way, deleting the file with it. Hidden, so the clean-up's `del`
  // passes it by. The handle is not inherited by the tools we start. A link
  // under the name is opened as the link, never followed.
  for (int attempt = 1;; ++attempt) {
    const HANDLE file = ::CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        Fail(err, verb, folder, Tr("another run holds it"), ErrorCode::kBusy);
        return LockOutcome::kContended;
      }
      if ((error == ERROR_ACCESS_DENIED || error == ERROR_DELETE_PENDING) &&
          attempt < kDeniedTries) {
        ::Sleep(kDeniedPauseMs);
        continue;
      }
      const DWORD attributes = ::GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail(err, verb, folder, Tr("its lock file '{1}' is a folder", {lock_file}));
      else
        FailWin32(err, verb, folder, error);
      return LockOutcome::kUnavailable;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file, &info)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(file);
      FailWin32(err, verb, folder, error);
      return LockOutcome::kUnavailable;
    }
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
      // Closing deletes the link itself, not what it names.
      ::CloseHandle(file);
      Fail(err, verb, folder, Tr("its lock file '{1}' is a link", {lock_file}));
      return LockOutcome::kUnavailable;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return LockOutcome::kAcquired;
  }
}

void FolderLock::Release() {
  if (handle_ == -1) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

bool FolderLock::UsesLockFile() { return true; }

}  // namespace sz
