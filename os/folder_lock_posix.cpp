#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "os/folder_lock.h"
#include "os/translate.h"

namespace sz {

LockOutcome FolderLock::TryAcquire(const std::string& folder, const std::string& /*lock_file*/,
                                   const char* verb, Error* err) {
  Release();
  // Read access is all that opening a folder takes. A flock belongs to this
  // open, not the process: it goes when the descriptor is closed or the
  // process ends, two opens in one process exclude each other, and the
  // programs we start do not inherit it (close-on-exec).
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    FailErrno(err, verb, folder, errno);
    return LockOutcome::kUnavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
      Fail(err, verb, folder, Tr("another run holds it"), ErrorCode::kBusy);
      return LockOutcome::kContended;
    }
    // A file system that cannot lock (some network ones) guards nothing.
    FailErrno(err, verb, folder, e);
    return LockOutcome::kUnavailable;
  }
  handle_ = fd;
  return LockOutcome::kAcquired;
}

void FolderLock::Release() {
  if (handle_ == -1) return;
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

bool FolderLock::UsesLockFile() { return false; }

}  // namespace sz
