// Whole-file reads and all-or-nothing writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/error.h"

namespace sz {

using Bytes = std::vector<std::uint8_t>;

// `folder` with a path separator at its end (unchanged when it already has
// one, or is empty).
std::string WithTrailingSeparator(std::string folder);

// Reads the whole file. `limit` guards against files too large to hold.
bool ReadWholeFile(const std::string& path, Bytes* out, Error* err,
                   std::uint64_t limit = std::uint64_t{1} << 31);

// Writes `data` to a temporary file beside `path`, then renames it over
// `path`: a failed write leaves any existing file untouched and no temporary
// behind. `verb` names the action in the error ("write", "save", ...).
bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, Error* err,
                     const char* verb = "write");
inline bool WriteFileAtomic(const std::string& path, const Bytes& data, Error* err,
                            const char* verb = "write") {
  return WriteFileAtomic(path, data.data(), data.size(), err, verb);
}

}  // namespace sz
