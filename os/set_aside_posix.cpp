/*
 * Moves a file aside and back with rename() inside one folder, so its contents are never copied.
 * An empty placeholder reserves a unique name first, and the file is then renamed over it.
 */
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/set_aside.h"

namespace sz {

bool SetFileAside(const std::string& path, std::string* aside, const char* verb, Error* err) {
  aside->clear();
  struct stat st;
  // lstat looks at a link itself, so a dangling one still counts as present and is moved, as
  // rename() moves it.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    return FailErrno(err, verb, path, errno);
  }
  // The placeholder is ours alone (mkostemp creates it exclusively); the
  // rename then replaces it, never anybody else's file.
  std::string name = path + ".earlierXXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return FailErrno(err, verb, path, errno);
  ::close(fd);
  if (::rename(path.c_str(), name.c_str()) != 0) {
    // Kept before unlink, which may overwrite errno.
    const int e = errno;
    ::unlink(name.c_str());
    return FailErrno(err, verb, path, e);
  }
  *aside = std::move(name);
  return true;
}

bool PutFileBack(const std::string& aside, const std::string& path, const char* verb, Error* err) {
  if (::rename(aside.c_str(), path.c_str()) != 0) return FailErrno(err, verb, path, errno);
  return true;
}

}  // namespace sz
