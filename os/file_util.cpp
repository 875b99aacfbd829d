#include "os/file_util.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "os/utf8_path.h"
#include "os/translate.h"

namespace sz {

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
  // Where the platform has two separators (Windows) the folder's own kind is
  // added, so a message shows one kind; a backslash is a name's letter on
  // POSIX.
  const bool two = std::filesystem::path::preferred_separator == '\\';
  folder += two && folder.find('/') == std::string::npos ? '\\' : '/';
  return folder;
}

bool ReadWholeFile(const std::string& path, Bytes* out, Error* err, std::uint64_t limit) {
  if (NamesDevice(path)) return Fail(err, "read", path, Tr("not a regular file"), ErrorCode::kBadData);
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return FailErrno(err, "read", path, errno);
  // Refused before the first read: a FIFO or device could block for ever or
  // never end, and a file over the limit need not be read to know it.
  std::uint64_t size = 0;
  if (!RegularFileSize(f, &size)) {
    std::fclose(f);
    return Fail(err, "read", path, Tr("not a regular file"), ErrorCode::kBadData);
  }
  if (size > limit) {
    std::fclose(f);
    return Fail(err, "read", path, Tr("file is too large"), ErrorCode::kTooLarge);
  }
  // Read straight into place: the size is known, so no staging buffer and
  // no copy (in a converter that starts afresh for each file, every page
  // touched costs a fault). A file that grew meanwhile is read on in small
  // steps, up to the limit; one that shrank ends early.
  Bytes data(static_cast<std::size_t>(size));
  std::size_t got = std::fread(data.data(), 1, data.size(), f);
  if (got == data.size()) {
    std::uint8_t chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, f)) {
      if (got + n > limit) {
        std::fclose(f);
        return Fail(err, "read", path, Tr("file is too large"), ErrorCode::kTooLarge);
      }
      data.insert(data.end(), chunk, chunk + n);
      got += n;
    }
  }
  data.resize(got);
  const int read_errno = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (read_errno) return FailErrno(err, "read", path, read_errno);
  *out = std::move(data);
  return true;
}

bool IsAtomicSaveLeftover(const std::string& file_name, const std::string& target_name) {
  // The temporary's suffix: mkostemp's "XXXXXX" on POSIX, six hex digits on
  // Windows (file_util_*.cpp), where a replaced file may also be set aside
  // under the same name plus ".old".
  constexpr std::string_view kTmp = ".tmp";
  constexpr std::size_t kUnique = 6;
  std::string_view name = file_name;
  if (name.size() >= 4 && name.substr(name.size() - 4) == ".old") name.remove_suffix(4);
  if (name.size() != target_name.size() + kTmp.size() + kUnique ||
      name.substr(0, target_name.size()) != target_name ||
      name.substr(target_name.size(), kTmp.size()) != kTmp)
    return false;
  for (char c : name.substr(name.size() - kUnique))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, Error* err,
                     const char* verb, Durability durability, NameOwner owner) {
  AtomicFile file;
  return file.Open(path, err, verb, durability, owner) && file.Write(data, size, err) && file.Commit(err);
}

bool IsReadOnlyFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(PathFromUtf8(path), ec);
  if (ec || !fs::is_regular_file(st)) return false;
  return (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

}  // namespace sz
