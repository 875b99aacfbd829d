// Fuzzes the SIS reader with whole files: it must accept or refuse without
// crashing, reading out of bounds or inflating without limit; what it
// accepts must list and name its extracted files. The layout-only reader
// (dumpsis, the theme reader) must agree: whatever ReadSis accepts it reads
// the same, every block checks, and each blob read alone equals ReadSis's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/makesis/sis_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sz::Bytes file(data, data + size);
  sz::SisContents layout;
  std::string layout_why;
  const bool layout_ok = sz::ReadSisLayout(file, &layout, &layout_why);
  if (!layout_ok && layout_why.empty()) std::abort();
  if (layout_ok && !sz::CheckSisData(file, layout, &layout_why) && layout_why.empty()) std::abort();
  sz::SisContents sis;
  std::string why;
  if (!sz::ReadSis(file, &sis, &why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (!layout_ok || !sz::CheckSisData(file, layout, &layout_why)) std::abort();
  if (layout.records.size() != sis.records.size()) std::abort();
  if (sz::FormatSisListing(sis).empty()) std::abort();
  for (std::size_t i = 0; i < sis.records.size(); ++i) {
    for (std::size_t k = 0; k < sis.records[i].blobs.size(); ++k) {
      const sz::SisBlob& b = sis.records[i].blobs[k];
      if (b.data.size() != b.original_length) std::abort();
      sz::Bytes alone;
      if (!sz::ReadSisBlob(file, layout, layout.records[i].blobs[k], b.original_length, &alone, &why) ||
          alone != b.data)
        std::abort();
      const std::string name = sz::ExtractName(sis, i, k);
      if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        std::abort();
    }
  }
  return 0;
}
