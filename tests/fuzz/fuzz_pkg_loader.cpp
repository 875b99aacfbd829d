// Fuzzes makesis's file loading: a package script is decoded and parsed, and
// the files it names are looked up (exact name, then ignoring case, in the
// script's folder and a search folder) and read, text converted, components
// checked. Whatever the script names, loading succeeds with one blob per
// source, or fails with a diagnostic that formats; a loaded package encodes
// into a SIS file our reader takes back.
//
// The script's folder is scratch/d/s, holding a few files (one in a
// subfolder); the search folder is scratch/d/x. Names stay inside the
// scratch folder: a script naming an absolute path or climbing more than two
// folders is skipped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/le.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tools/makesis/pkg_loader.h"
#include "tools/makesis/pkg_parser.h"
#include "tools/makesis/sis_format.h"
#include "tools/makesis/sis_reader.h"
#include "tools/makesis/sis_writer.h"
#include "tools/makesis/unicode.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The first bytes of an EPOC Release 6 SIS file with UID 0x10000001: enough
// for the component check, which reads the UIDs and the space field.
std::string ComponentHeader() {
  sz::Bytes b;
  sz::LeWriter w(&b);
  w.U32(0x10000001);
  w.U32(sz::kSisUid2Er6);
  w.U32(sz::kSisUid3);
  b.resize(sz::kSisHeaderSize);
  b[sz::kSisMaxSpaceOffset] = 0x40;
  return std::string(b.begin(), b.end());
}

const sz_fuzz::Fixtures& Files() {
  static const sz_fuzz::Fixtures files{
      {"d/s/Pic.mbm", "mbm bytes"},
      {"d/s/readme.txt", "\xEF\xBB\xBFHello \xC3\xA9\r\n"},
      {"d/s/be.txt", std::string("\xFE\xFF\x00h\x00i", 6)},
      {"d/s/bad.txt", "\xC3("},
      {"d/s/c.sis", ComponentHeader()},
      {"d/s/Sub/File.TXT", "sub"},
      {"d/x/extra.bin", std::string("\x00\x01\x02", 3)},
      {"d/up.dat", "one up"},
  };
  return files;
}

// False for a name that could leave the scratch folder.
bool SafeName(std::u16string name) {
  for (char16_t& c : name)
    if (c == u'\\') c = u'/';
  if (!name.empty() && name[0] == u'/') return false;
  int ups = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find(u'/', start), name.size());
    if (name.compare(start, end - start, u"..") == 0) ++ups;
    start = end + 1;
  }
  return ups <= 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const sz_fuzz::Scratch scratch;
  static const bool filled = [] {
    std::filesystem::create_directories(scratch.Path("d/s/Sub"));
    std::filesystem::create_directories(scratch.Path("d/x"));
    for (const auto& [name, bytes] : Files()) scratch.Write(name, bytes);
    return true;
  }();
  (void)filled;
  const sz::Bytes raw(data, data + size);
  std::u16string text;
  sz::Package pkg;
  sz::PkgDiagnostic diag;
  if (!sz::DecodePackageScript(raw, &text, &diag) || !sz::ParsePackageScript(text, &pkg, &diag))
    return 0;
  for (const sz::PkgLine& l : pkg.lines)
    for (const std::u16string& s : l.sources)
      if (!SafeName(s)) return 0;

  sz::LoadOptions opts;
  opts.script_dir = scratch.Path("d/s");
  opts.search_dir = scratch.Path("d/x");
  if (!sz::LoadPackageFiles(&pkg, opts, &diag)) {
    Check(!diag.errors.empty());
    Check(!sz::FormatPkgDiagnostic("f.pkg", text, diag).empty());
    return 0;
  }
  for (const sz::PkgLine& l : pkg.lines) {
    if (l.kind != sz::PkgLineKind::kFile && l.kind != sz::PkgLineKind::kLanguageFile) continue;
    if (l.file_type == sz::kFileNull) continue;
    Check(l.data.size() == l.sources.size());
    if (l.file_type == sz::kFileText)
      for (const sz::Bytes& d : l.data) Check(d.size() % 2 == 0);
    if (l.file_type == sz::kFileComponent) Check(l.component_space.size() == l.sources.size());
  }
  sz::Bytes sis;
  std::string why;
  Check(sz::EncodeSis(pkg, &sis, &why));
  sz::SisContents back;
  Check(sz::ReadSis(sis, &back, &why));
  Check(back.crc_ok && back.uid_checksum_ok);
  Check(back.records.size() == pkg.lines.size());
  return 0;
}
