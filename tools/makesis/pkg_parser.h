// The package-script language of the phone SDK's makesis 2.0: a token
// scanner (line ends are only spacing, so a statement may span lines), the
// statements `&`, `#`, requisites, file lines, language blocks, embedded SIS,
// options, capabilities and IF/ELSEIF/ELSE/ENDIF. No file is touched here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/file_util.h"
#include "tools/makesis/package.h"

namespace sz {

// A fault in a package script, printed the way the SDK tool prints it plus
// the offending line and a caret under the column:
//   <before>                       (rare: "unknown token '[' (5b)")
//   x.pkg(3) : error: <errors[0]>
//   x.pkg(3) : error: <errors[1]>  (the SDK often adds "unexpected text")
//   "a" "b"
//       ^
//   <after>                        (a list of language codes, a usage)
struct PkgDiagnostic {
  PkgPos pos;  // line 0: not tied to a line of the script
  std::vector<std::string> errors;
  std::string before;
  std::string after;
};

// Turns the script's bytes into text: UTF-8 with or without BOM, or UTF-16
// with a BOM. Malformed bytes fail with "cannot convert file to unicode" on
// the line that holds them (`text` then holds a lenient decoding to quote).
bool DecodePackageScript(const Bytes& raw, std::u16string* text, PkgDiagnostic* diag);

// Parses decoded script text. On success every statement is in *out;
// `PkgLine::data` and `stored_source` stay empty for LoadPackageFiles.
bool ParsePackageScript(std::u16string_view text, Package* out, PkgDiagnostic* diag);

// The full message, each line ending in '\n'. `script` is the decoded text
// the position refers to; `pkg_name` is the script's name as the user gave it.
std::string FormatPkgDiagnostic(std::string_view pkg_name, std::u16string_view script,
                                const PkgDiagnostic& diag);

}  // namespace sz
