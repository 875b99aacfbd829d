#include "os/utf8_path.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sz {

bool NamesDevice(std::string_view) { return false; }

// POSIX names are bytes; UTF-8 goes through unchanged.
std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (std::string_view(mode).find_first_not_of("rbe") != std::string_view::npos)
    return std::fopen(path.c_str(), mode);
  // O_NONBLOCK keeps open() of a FIFO from waiting for a writer; reads of a
  // regular file ignore it, and it is cleared again for anything else.
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* file = flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1
                        ? nullptr
                        : ::fdopen(fd, mode);
  if (!file) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return file;
}

bool RegularFileSize(std::FILE* file, std::uint64_t* size) {
  struct stat st;
  if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace sz
