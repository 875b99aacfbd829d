#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/folder_lock.h"

namespace sz {

bool FolderLock::TryAcquire(const std::string& folder, const std::string& name, const char* verb,
                            Error* err) {
  Release();
  const std::string path = folder + name;
  // The holder removes the file on release while holding the lock, so a
  // file locked just after it was removed is not the folder's any more: the
  // lock counts only when the file locked is still the one at the name.
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return FailErrno(err, verb, folder, errno);
    // An open-file-description lock belongs to this open, not the process:
    // it goes when the descriptor is closed or the process ends, and two
    // opens in one process exclude each other too.
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EAGAIN || e == EACCES)
        return Fail(err, verb, folder, "another run holds it", ErrorCode::kBusy);
      return FailErrno(err, verb, folder, e);
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      path_ = path;
      handle_ = fd;
      return true;
    }
    ::close(fd);
  }
}

void FolderLock::Release() {
  if (handle_ == -1) return;
  ::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace sz
