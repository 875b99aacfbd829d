// Reads the files a parsed package script ships.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/makesis/package.h"
#include "tools/makesis/pkg_parser.h"

namespace sz {

struct LoadOptions {
  std::string script_dir;   // names in the script are relative to this folder
  std::string search_dir;   // -d: a second folder to look in; empty for none
  std::ostream* log = nullptr;  // -v: one line per file read
};

// Finds a file named in a script ('\' or '/' separators) under `dir`, or at
// its own place when absolute. When the name as written does not exist, each
// path element may match an entry of its folder ignoring ASCII case, as on
// the phone's home platform (the export writes "wallpaper1.mbm" while the
// script names "Wallpaper1.mbm"). Only regular files count.
bool FindSourceFile(const std::string& dir, std::u16string_view name, std::string* found);

// Limits of one package: the files its lines name (every language's source
// counts), and the bytes they hold together.
inline constexpr std::size_t kMaxPackageSources = 4096;
inline constexpr std::uint64_t kMaxPackageDataBytes = std::uint64_t{256} << 20;

// Fills `data`, `stored_source` and `component_space` of every file line:
// FT text is converted to UTF-16LE, an embedded SIS must carry the UID the
// line gives. The stored source is the name as written in the script (for a
// language block, the last language's). FN lines read nothing. Faults come
// back as diagnostics on the line that names the file ("file not found").
bool LoadPackageFiles(Package* pkg, const LoadOptions& opts, PkgDiagnostic* diag);

}  // namespace sz
