// A scratch folder for fuzzers that read and write files: made once per
// process under $TMPDIR (or /tmp), emptied and refilled with the target's
// fixture files before every input, so one input's outputs never change the
// next one's result. Removed when the process exits normally.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace sz_fuzz {

using Fixtures = std::map<std::string, std::string>;  // file name -> bytes

class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/sz_fuzz_XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    folder_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& folder() const { return folder_; }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Removes everything in the folder, then writes `files`.
  void Reset(const Fixtures& files) const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
      std::error_code rm;
      std::filesystem::remove_all(e.path(), rm);
    }
    for (const auto& [name, bytes] : files) Write(name, bytes);
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) std::abort();
  }

 private:
  std::string folder_;
};

}  // namespace sz_fuzz
