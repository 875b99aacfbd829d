#include <windows.h>

#include "os/folder_lock.h"
#include "os/win32_win.h"

namespace sz {

bool FolderLock::TryAcquire(const std::string& folder, const std::string& name, const char* verb,
                            Error* err) {
  Release();
  const std::wstring path = Utf16FromUtf8(folder + name);
  // Opened unshared, the file is the lock: nobody else can open it while the
  // handle lives, and the system closes the handle when the holder ends in
  // any way, deleting the file with it. Hidden, so the clean-up's `del`
  // passes it by. The handle is not inherited by the tools we start.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                    nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
      return Fail(err, verb, folder, "another run holds it", ErrorCode::kBusy);
    return FailWin32(err, verb, folder, error);
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

void FolderLock::Release() {
  if (handle_ == -1) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

}  // namespace sz
