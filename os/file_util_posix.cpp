#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/file_util.h"
#include "os/translate.h"

namespace sz {
namespace {

// Follows `path` through symlinks to the name that finally gets written,
// even when that file does not exist yet (a dangling link names the file it
// will create). Relative link contents count from the link's own folder.
bool ResolveTarget(const std::string& path, std::string* target, int* error) {
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // a new file
      *error = errno;
      return false;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hops == 40) {
      *error = ELOOP;
      return false;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n < 0) {
      *error = errno;
      return false;
    }
    std::string link(buf, static_cast<std::size_t>(n));
    if (link.empty() || link[0] != '/') {
      const std::size_t slash = p.rfind('/');
      link = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + link;
    }
    p = std::move(link);
  }
  *target = std::move(p);
  return true;
}

mode_t NewFileMode() {
  // umask can only be read by setting it; nothing else runs in between on
  // the one thread that saves.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool AtomicFile::Failed(Error* err, int platform_error) {
  Abandon();
  return FailErrno(err, verb_, path_, platform_error);
}

bool AtomicFile::Open(const std::string& path, Error* err, const char* verb,
                      Durability durability, NameOwner owner) {
  Abandon();
  path_ = path;
  verb_ = verb;
  durability_ = durability;
  end_ = 0;
  struct stat st;
  bool exists = false;
  if (owner == NameOwner::kProgram) {
    // The rename in Commit() replaces whatever entry stands at the name
    // without following it; only a folder stops it.
    target_ = path;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return Fail(err, verb_, path_, Tr("it is a folder"));
  } else {
    int error = 0;
    if (!ResolveTarget(path, &target_, &error)) return Failed(err, error);
    exists = ::stat(target_.c_str(), &st) == 0;
  }
  if (exists && S_ISDIR(st.st_mode)) return Fail(err, verb_, path_, Tr("it is a folder"));
  // A device node or FIFO is somebody else's: renaming a file over it would
  // replace it (as root, the system's /dev/null).
  if (exists && !S_ISREG(st.st_mode)) return Fail(err, verb_, path_, Tr("not a regular file"));

  // The name IsAtomicSaveLeftover recognises when a killed run left it.
  std::string pattern = target_ + ".tmpXXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Failed(err, errno);
  handle_ = fd;
  temp_ = std::move(pattern);
  // mkstemp makes the file private (0600); give it the mode the target has,
  // or the one a new file would get.
  if (::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0) return Failed(err, errno);
  return true;
}

bool AtomicFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size, Error* err) {
  if (handle_ < 0) return Fail(err, verb_, path_, Tr("the file is not open"));
  auto p = static_cast<const char*>(data);
  std::uint64_t at = offset;
  while (size > 0) {
    const ssize_t n = ::pwrite(static_cast<int>(handle_), p, size, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(err, errno);
    }
    p += n;
    at += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  if (at > end_) end_ = at;
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size, Error* err) {
  return WriteAt(end_, data, size, err);
}

bool AtomicFile::Commit(Error* err) {
  if (handle_ < 0) return Fail(err, verb_, path_, Tr("the file is not open"));
  const int fd = static_cast<int>(handle_);
  // Data that the disk refuses shows up at the latest here, with its own
  // error number.
  if (durability_ == Durability::kFlushed && ::fsync(fd) != 0) return Failed(err, errno);
  handle_ = -1;
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    return FailErrno(err, verb_, path_, e);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    return FailErrno(err, verb_, path_, e);
  }
  temp_.clear();
  if (durability_ == Durability::kScratch) return true;
  // The rename itself lasts once the folder is on disk; a folder that can't
  // be synced (some file systems refuse) leaves the file written all the same.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void AtomicFile::Abandon() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
    handle_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace sz
