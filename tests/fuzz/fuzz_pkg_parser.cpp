// Fuzzes the package-script reader. Any input must decode and parse or fail
// with a diagnostic that formats; a script that parses must, with made-up
// file contents, encode into a SIS file that our reader takes back with its
// checks holding and the same number of languages and package lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/makesis/pkg_parser.h"
#include "tools/makesis/sis_reader.h"
#include "tools/makesis/sis_writer.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sz::Bytes raw(data, data + size);
  std::u16string text;
  sz::Package pkg;
  sz::PkgDiagnostic diag;
  if (!sz::DecodePackageScript(raw, &text, &diag) || !sz::ParsePackageScript(text, &pkg, &diag)) {
    Check(!diag.errors.empty());
    Check(!sz::FormatPkgDiagnostic("f.pkg", text, diag).empty());
    return 0;
  }
  // Stand-ins for the files: a few bytes each, different per source.
  std::uint8_t fill = 0;
  for (sz::PkgLine& l : pkg.lines) {
    if (l.kind != sz::PkgLineKind::kFile && l.kind != sz::PkgLineKind::kLanguageFile) continue;
    if (l.file_type != sz::kFileNull) {
      for (std::size_t i = 0; i < l.sources.size(); ++i) {
        l.data.emplace_back(static_cast<std::size_t>(fill % 7), fill);
        l.component_space.push_back(fill);
        ++fill;
      }
    }
    l.stored_source = l.sources.empty() ? std::u16string() : l.sources.back();
  }
  sz::Bytes sis;
  std::string why;
  Check(sz::EncodeSis(pkg, &sis, &why));
  sz::SisContents back;
  Check(sz::ReadSis(sis, &back, &why));
  Check(back.crc_ok && back.uid_checksum_ok);
  Check(back.languages.size() == pkg.languages.size());
  Check(back.records.size() == pkg.lines.size());
  Check(back.requisites.size() == pkg.requisites.size());
  Check(back.max_installed_space == sz::MaxInstalledSpace(pkg));
  return 0;
}
