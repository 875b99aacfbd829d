// An exclusive hold on a folder among runs of our programs (two windows, two
// command lines, or one of each), so that two of them never mix their files
// there.
//
// The hold is an operating-system lock that the system drops when its holder
// ends in any way: a killed run never blocks the next one. On POSIX the
// folder itself is locked (flock on the folder's own descriptor): no file
// is made, nothing can be planted in its place, and no write permission is
// needed. Windows cannot lock a folder so, and holds a hidden lock file in
// it instead, opened unshared and deleted when closed. The lock is advisory:
// it keeps out only those who ask for it.
#pragma once

#include <cstdint>
#include <string>

#include "os/error.h"

namespace sz {

// What a try to take the lock came to. Anything but kAcquired means the
// guarded work must not run.
enum class LockOutcome {
  kAcquired,
  kContended,    // another holder has it (code kBusy, "another run holds it")
  kUnavailable,  // it cannot be taken: the folder is missing or unreadable,
                 // the lock file is a folder or a link, ... (the reason and
                 // its code)
};

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on `folder` (ending in a separator) without waiting.
  // `lock_file` names the hidden file that holds it where a lock file is
  // used (UsesLockFile()). On anything but kAcquired *err tells why, naming
  // the folder with `verb`.
  LockOutcome TryAcquire(const std::string& folder, const std::string& lock_file,
                         const char* verb, Error* err);
  // Drops the lock (and removes the lock file); nothing when not held.
  void Release();
  bool held() const { return handle_ != -1; }

  // Whether the lock lives in a file in the folder (Windows) rather than on
  // the folder itself (POSIX).
  static bool UsesLockFile();

 private:
  std::intptr_t handle_ = -1;  // the platform's handle of the folder or lock file
};

}  // namespace sz
