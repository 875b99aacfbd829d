// Fuzzes makesis's text conversion. Any bytes decode or fail with a reason
// and a lenient result; a text that decodes goes through UTF-8 and back
// unchanged; the FT conversion gives whole UTF-16LE units, and for a file
// without a UTF-16 mark, exactly the decoded text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/makesis/unicode.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sz::Bytes in(data, data + size);
  for (bool keep_bom : {false, true}) {
    std::u16string text;
    sz::DecodeFailure fail;
    if (!sz::DecodeUnicodeText(in, keep_bom, &text, &fail)) {
      Check(!fail.reason.empty());
      Check(fail.byte_offset <= size);
      Check(fail.unit_index < text.size());
      Check(text[fail.unit_index] == u'\uFFFD');
      continue;
    }
    Check(sz::FromUtf8(sz::ToUtf8(text)) == text);
    const sz::Bytes le = sz::Utf16LeBytes(text);
    Check(le.size() == 2 * text.size());
  }

  sz::Bytes le;
  sz::DecodeFailure fail;
  if (!sz::ConvertTextToUtf16Le(in, &le, &fail)) {
    Check(!fail.reason.empty());
    return 0;
  }
  Check(le.size() % 2 == 0);
  const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
  if (utf16 && data[0] == 0xFF) Check(le == in);  // little-endian text is kept as it is
  if (!utf16) {
    std::u16string text;
    Check(sz::DecodeUnicodeText(in, true, &text, &fail));
    Check(le == sz::Utf16LeBytes(text));
  }
  return 0;
}
