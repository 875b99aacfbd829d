#include "export/disk.h"

namespace sz {

namespace {

class FileSystemDisk : public ExportDisk {
 public:
  bool WriteFile(const std::string& path, const Bytes& data, const char* verb,
                 Error* err) override {
    // Everything the export writes itself is an intermediate that its
    // clean-up deletes: no flush to disk. The names are the program's own,
    // so a link planted under one is replaced, never written through.
    return WriteFileAtomic(path, data, err, verb, Durability::kScratch, NameOwner::kProgram);
  }
  std::optional<FileStamp> Stamp(const std::string& path) const override {
    FileStamp stamp;
    if (!StampFile(path, &stamp)) return std::nullopt;
    return stamp;
  }
};

}  // namespace

ExportDisk& RealDisk() {
  static FileSystemDisk disk;
  return disk;
}

}  // namespace sz
