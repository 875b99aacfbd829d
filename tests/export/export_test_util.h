// Shared bits of the export tests: scratch folders and small file helpers.
#pragma once

#include <filesystem>
#include <string>

#include "host/file_util.h"

namespace sz::test {

// A fresh folder under the system's temp folder, removed with everything in
// it when the object goes. `path()` ends in a separator, like a work folder.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

bool Exists(const std::string& path);
std::string ReadText(const std::string& path);  // "" when unreadable
void WriteText(const std::string& path, const std::string& text);
// Copies `from` to `to` keeping its permission bits (an executable stays one).
void CopyProgram(const std::string& from, const std::string& to);

}  // namespace sz::test
