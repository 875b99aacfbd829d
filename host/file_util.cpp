/*
 * Reads a file in chunks into a local buffer and writes through AtomicFile, so a failed read
 * leaves *out untouched.
 */
#include "host/file_util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/utf8_path.h"

namespace sz {

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

bool ReadWholeFile(const std::string& path, Bytes* out, Error* err, std::uint64_t limit) {
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return FailErrno(err, "read", path, errno);
  Bytes data;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n == 0) break;
    // Checked before appending; a file of exactly limit bytes still passes.
    if (data.size() + n > limit) {
      std::fclose(f);
      return Fail(err, "read", path, "file is too large", ErrorCode::kTooLarge);
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  // fread returns 0 at end of file and on error alike; errno is saved before fclose can change it.
  const int read_errno = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (read_errno) return FailErrno(err, "read", path, read_errno);
  *out = std::move(data);
  return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, Error* err,
                     const char* verb, Durability durability) {
  AtomicFile file;
  // Stops at the first failing step, so Commit never follows a failed Write.
  return file.Open(path, err, verb, durability) && file.Write(data, size, err) && file.Commit(err);
}

}  // namespace sz
