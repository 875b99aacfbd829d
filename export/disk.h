// What the export needs of the disk, behind a seam so tests can make a
// write fail where a real disk would not (a read-only folder means nothing
// to root).
#pragma once

#include <optional>
#include <string>

#include "os/error.h"
#include "os/file_util.h"
#include "os/process.h"

namespace sz {

class ExportDisk {
 public:
  virtual ~ExportDisk() = default;
  // All or nothing: a failed write leaves any earlier file as it was and no
  // part-written file behind. `verb` names the action in the error. The
  // file is made fresh under its name: a symlink there is replaced, not
  // followed (NameOwner::kProgram).
  virtual bool WriteFile(const std::string& path, const Bytes& data, const char* verb,
                         Error* err) = 0;
  // The file's stamp (os/process.h), or nothing when there is no regular
  // file at `path`.
  virtual std::optional<FileStamp> Stamp(const std::string& path) const = 0;
};

// The real disk: WriteFileAtomic and StampFile.
ExportDisk& RealDisk();

}  // namespace sz
