#include "host/file_util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "host/utf8_path.h"

namespace sz {

namespace fs = std::filesystem;

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

bool ReadWholeFile(const std::string& path, Bytes* out, Error* err, std::uint64_t limit) {
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return Fail(err, "read", path, std::strerror(errno));
  Bytes data;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n == 0) break;
    if (data.size() + n > limit) {
      std::fclose(f);
      return Fail(err, "read", path, "file is too large");
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) return Fail(err, "read", path, "read error");
  *out = std::move(data);
  return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, Error* err,
                     const char* verb) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return Fail(err, verb, path, "it is a folder");
  // The temporary lives in the target's folder so the rename never crosses
  // file systems.
  std::random_device rd;
  std::string tmp = path + ".tmp" + std::to_string(rd() % 1000000);
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return Fail(err, verb, path, std::strerror(errno));
  bool ok = std::fwrite(data, 1, size, f) == size;
  int saved_errno = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    fs::remove(tmp, ec);
    return Fail(err, verb, path, saved_errno ? std::strerror(saved_errno) : "write failed");
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    std::string reason = ec.message();
    fs::remove(tmp, ec);
    return Fail(err, verb, path, reason);
  }
  return true;
}

}  // namespace sz
