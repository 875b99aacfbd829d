// A package script as parsed, in script order. The parser fills in
// everything but the file contents; LoadPackageFiles reads those; the SIS
// writer lays the whole thing out (reversing the orders as the format wants).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/file_util.h"
#include "tools/makesis/sis_format.h"

namespace sz {

// A place in the script: 1-based line and column (in characters).
struct PkgPos {
  int line = 0;
  int column = 0;
};

// One node of an IF/ELSEIF condition. Operators keep their operands in
// `args` (one for NOT/EXISTS/DEVCAP, two for the rest); primitives carry
// `text` (string) or `value` (number, variable id).
struct PkgExpr {
  SisExprType type = kExprNumber;
  std::u16string text;
  std::uint32_t value = 0;
  std::vector<PkgExpr> args;
};

enum class PkgLineKind { kFile, kLanguageFile, kOptions, kIf, kElseIf, kElse, kEndIf };

struct PkgLine {
  PkgLineKind kind = PkgLineKind::kFile;
  PkgPos pos;  // where the statement starts

  // kFile / kLanguageFile.
  SisFileType file_type = kFileStandard;
  std::uint32_t details = 0;          // FT button, FR/FM flags, component UID
  std::vector<std::u16string> sources;  // one per language for kLanguageFile
  std::vector<PkgPos> source_pos;     // where each source name is written
  std::u16string destination;         // after the destination rules
  std::string mime;                   // FM only; stored 8-bit

  // Filled by LoadPackageFiles: the bytes that get shipped for each source
  // (FT text already converted to UTF-16LE), the name stored as the record's
  // source, and for an embedded SIS the space it declares.
  std::vector<Bytes> data;
  std::u16string stored_source;
  std::vector<std::uint32_t> component_space;

  // kOptions: each option's text in every language (script order).
  std::vector<std::vector<std::u16string>> options;

  // kIf / kElseIf.
  PkgExpr condition;
};

struct PkgRequisite {
  std::uint32_t uid = 0;
  std::uint16_t major = 0, minor = 0;
  std::uint32_t variant = 0;
  std::vector<std::u16string> names;  // one per language
};

struct PkgCapability {
  std::uint32_t key = 0, value = 0;
};

struct Package {
  std::vector<std::uint16_t> languages;  // script order; EN when the script has no '&' line
  std::vector<std::u16string> names;     // component name per language
  std::uint32_t uid = 0;
  std::uint16_t major = 0, minor = 0;
  std::uint32_t variant = 0;
  std::uint16_t options = kSisOptUnicode;
  std::uint16_t type = kSisTypeApp;
  std::vector<PkgRequisite> requisites;
  std::vector<PkgCapability> capabilities;
  std::vector<PkgLine> lines;
};

}  // namespace sz
