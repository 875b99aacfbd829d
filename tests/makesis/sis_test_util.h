// Helpers shared by the makesis tests: scratch folders, whole-file I/O and
// running the tools in a folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "os/file_util.h"
#include "os/le.h"
#include "tests/support/test_kit.h"
#include "tools/makesis/commands.h"
#include "tools/makesis/package.h"
#include "tools/makesis/pkg_loader.h"
#include "tools/makesis/pkg_parser.h"
#include "tools/makesis/sis_reader.h"
#include "tools/makesis/sis_writer.h"
#include "tools/makesis/unicode.h"

namespace sz::sistest {

namespace fs = std::filesystem;

inline fs::path DataDir() { return fs::path(SZ_TEST_DATA) / "sis"; }

// The kit's scratch folder, named as a std::filesystem path.
class TempDir : public test::TempFolder {
 public:
  fs::path path() const { return TempFolder::path(); }
};

// Runs with the working folder set to `dir`, restoring it afterwards.
class InDir {
 public:
  explicit InDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

inline Bytes ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
inline void WriteBytes(const fs::path& p, const Bytes& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
inline void WriteText(const fs::path& p, const std::string& s) { WriteBytes(p, Bytes(s.begin(), s.end())); }

// Copies every file of tests/data/sis/<folder> into `dir`.
inline void CopyData(const std::string& folder, const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(DataDir() / folder))
    fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

struct ToolRun {
  int rc;
  std::string out;
};
// makesis with the given arguments, run in `dir`.
inline ToolRun Makesis(const fs::path& dir, const std::vector<std::string>& args) {
  InDir in(dir);
  std::ostringstream out;
  const int rc = RunMakesis(args, out);
  return {rc, out.str()};
}

// Parses and loads a script in memory; the test fails on any diagnostic.
inline Package LoadScript(const fs::path& pkg_path) {
  Package pkg;
  std::u16string text;
  PkgDiagnostic diag;
  const bool ok = DecodePackageScript(ReadBytes(pkg_path), &text, &diag) &&
                  ParsePackageScript(text, &pkg, &diag) &&
                  LoadPackageFiles(&pkg, LoadOptions{pkg_path.parent_path().string(), "", nullptr}, &diag);
  EXPECT_TRUE(ok) << FormatPkgDiagnostic(pkg_path.filename().string(), text, diag);
  return pkg;
}

// Where two byte strings first differ, for failure messages.
inline std::string FirstDifference(const Bytes& a, const Bytes& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "identical";
  std::ostringstream s;
  s << "sizes " << a.size() << " and " << b.size() << ", first difference at offset 0x" << std::hex << i;
  return s.str();
}

}  // namespace sz::sistest
