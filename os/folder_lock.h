// An exclusive hold on a folder among runs of our programs (two windows, two
// command lines, or one of each), so that two of them never mix their files
// there.
//
// The hold is an operating-system lock on a hidden file in the folder, which
// the system drops when its holder ends in any way: a killed run never blocks
// the next one. The lock is advisory: it keeps out only those who ask for it.
#pragma once

#include <cstdint>
#include <string>

#include "os/error.h"

namespace sz {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on `folder` (ending in a separator) through the file
  // `name` in it, without waiting. False when another holder has it (code
  // kBusy, "another run holds it") or the lock file cannot be made (the
  // system's reason and code); errors name the folder, with `verb`.
  bool TryAcquire(const std::string& folder, const std::string& name, const char* verb,
                  Error* err);
  // Drops the lock and removes the lock file; nothing when not held.
  void Release();
  bool held() const { return handle_ != -1; }

 private:
  std::string path_;
  std::intptr_t handle_ = -1;  // the platform's handle of the open lock file
};

}  // namespace sz
