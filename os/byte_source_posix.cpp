#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/byte_source.h"
#include "os/translate.h"

namespace sz {
namespace {

// The file stays open for the life of the source; its identity (size and
// modification time) is taken once, at open, and compared before reads that
// callers want to trust.
class PosixFileSource final : public ByteSource {
 public:
  PosixFileSource(int fd, const struct stat& st) : fd_(fd), size_(st.st_size), mtime_(st.st_mtim) {}
  ~PosixFileSource() override { close(fd_); }

  std::uint64_t size() const override { return size_; }

  bool ReadAt(std::uint64_t offset, void* dst, std::size_t n,
              std::string* reason) const override {
    if (offset > size_ || n > size_ - offset) {
      *reason = Tr("file is truncated");
      return false;
    }
    auto p = static_cast<char*>(dst);
    while (n > 0) {
      const ssize_t got = pread(fd_, p, n, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        *reason = std::strerror(errno);
        return false;
      }
      if (got == 0) {  // shorter than it was at open
        *reason = Tr("the file has changed since it was opened");
        return false;
      }
      p += got;
      offset += static_cast<std::uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

  bool CheckUnchanged(std::string* reason) const override {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
      *reason = std::strerror(errno);
      return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) != size_ || st.st_mtim.tv_sec != mtime_.tv_sec ||
        st.st_mtim.tv_nsec != mtime_.tv_nsec) {
      *reason = Tr("the file has changed since it was opened");
      return false;
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
  struct timespec mtime_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileByteSource(const std::string& path, Error* err) {
  int fd;
  // O_NONBLOCK: open() of a FIFO would otherwise wait for a writer; only a
  // regular file is kept, and its reads ignore the flag.
  do fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailErrno(err, "read", path, errno);
    return nullptr;
  }
  struct stat st;
  const char* refusal = nullptr;
  if (fstat(fd, &st) != 0) {
    FailErrno(err, "read", path, errno);
    close(fd);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) refusal = Tr("is a folder");
  else if (!S_ISREG(st.st_mode)) refusal = Tr("not a regular file");
  if (refusal) {
    Fail(err, "read", path, refusal, ErrorCode::kBadData);
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFileSource>(fd, st);
}

}  // namespace sz
