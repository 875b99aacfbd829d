// Whole-file reads and all-or-nothing writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/error.h"

namespace sz {

using Bytes = std::vector<std::uint8_t>;

// `folder` with a path separator at its end (unchanged when it already has
// one, or is empty): '/' on POSIX; on Windows a backslash unless the folder
// is written with slashes only, so a path built on it shows one kind.
std::string WithTrailingSeparator(std::string folder);

// Whether `path` (followed through symlinks) is a regular file its owner may
// not write: the user's way of saying "keep this one". False when it is
// missing or cannot be examined.
bool IsReadOnlyFile(const std::string& path);

// Reads the whole file. `limit` guards against files too large to hold.
bool ReadWholeFile(const std::string& path, Bytes* out, Error* err,
                   std::uint64_t limit = std::uint64_t{1} << 31);

// A file that appears at its path whole or not at all. The bytes go to a
// temporary file created exclusively beside the target (so a rename never
// crosses file systems and nobody else's file is ever opened); Commit()
// flushes it to disk and renames it over the target. A symlinked target is
// followed: the file it points to is replaced, the link stays. An existing
// target's permissions are kept; a new file gets the usual ones (umask).
// Until Commit() succeeds the target is untouched, and the temporary is
// removed on every failure and when the object dies uncommitted.
//
// Errors name the target, with `verb` ("write", "save", ...), and carry the
// reason and code of the call that failed.
//
// kScratch skips the flush to disk, for files that live only for the
// moment (the export's intermediates, deleted a moment later): a crash may
// then lose them, never leave half of one, and flushing each would cost
// more than making it.
enum class Durability { kFlushed, kScratch };

// Who chose the name, which decides what a symlink standing there means.
// kUser: the user named the file (a save dialog, an option, an output
// argument): a symlink is followed, the file it points to is replaced with
// its permissions kept, and the link stays. kProgram: a name the program
// gives a file of its own in a folder it works in (the export's
// intermediates, the files a package is unpacked into): whatever stands
// under the name and is not a folder (a symlink, dangling or not, a pipe)
// is replaced as a name, never followed or opened, and the file gets the
// permissions of a new one. Planted links then reach nothing outside.
enum class NameOwner { kUser, kProgram };

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { Abandon(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(const std::string& path, Error* err, const char* verb = "write",
            Durability durability = Durability::kFlushed, NameOwner owner = NameOwner::kUser);
  // Appends at the end of what was written so far.
  bool Write(const void* data, std::size_t size, Error* err);
  // Writes at an offset from the start (the file grows as needed); later
  // Write() calls still append after the furthest byte written.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, Error* err);
  bool Commit(Error* err);
  // Drops the temporary; the target stays as it was.
  void Abandon();

  // The file that will be replaced (symlinks followed for kUser), once
  // Open() worked.
  const std::string& target() const { return target_; }

 private:
  bool Failed(Error* err, int platform_error);

  std::string path_;    // as the caller named it, for messages
  std::string target_;  // what gets replaced
  std::string temp_;
  const char* verb_ = "write";
  Durability durability_ = Durability::kFlushed;
  std::intptr_t handle_ = -1;  // the platform's handle of the open temporary
  std::uint64_t end_ = 0;
};

// Whether `file_name` is a temporary an AtomicFile saving `target_name`
// (both bare names in one folder) made and left behind when its process was
// killed: the target's name, ".tmp", six letters or digits, and on Windows
// perhaps ".old" (an old file set aside). Whoever owns the folder removes
// such leftovers; nothing else matches.
bool IsAtomicSaveLeftover(const std::string& file_name, const std::string& target_name);

// Writes `data` through an AtomicFile: a failed write leaves any existing
// file untouched and no temporary behind.
bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, Error* err,
                     const char* verb = "write", Durability durability = Durability::kFlushed,
                     NameOwner owner = NameOwner::kUser);
inline bool WriteFileAtomic(const std::string& path, const Bytes& data, Error* err,
                            const char* verb = "write",
                            Durability durability = Durability::kFlushed,
                            NameOwner owner = NameOwner::kUser) {
  return WriteFileAtomic(path, data.data(), data.size(), err, verb, durability, owner);
}

}  // namespace sz
