// Text decoding for package scripts and the install texts shown by FT lines.
// Everything ends up as UTF-16, the phone's string encoding.
#pragma once

#include <cstddef>
#include <string>

#include "os/file_util.h"

namespace sz {

// Where a decode stopped: the byte offset of the first bad sequence and a
// short reason ("invalid UTF-8 byte 0xC3 at offset 17").
struct DecodeFailure {
  std::size_t byte_offset = 0;
  std::size_t unit_index = 0;  // index of the U+FFFD standing for it in the lenient result
  std::string reason;
};

// Decodes UTF-16 with a byte-order mark (either order) or else UTF-8, with or
// without its BOM. With `keep_bom` the mark stays in the result as U+FEFF.
// Malformed input (bad UTF-8, odd UTF-16 length, unpaired surrogates) fails;
// *out then still holds a lenient decoding with U+FFFD in place of each bad
// sequence, so a caller can quote the offending line.
bool DecodeUnicodeText(const Bytes& in, bool keep_bom, std::u16string* out, DecodeFailure* fail);

// The blob an FT line ships: the text as UTF-16LE. A file starting FF FE is
// kept as it is, BOM included; FE FF is byte-swapped (its BOM becomes FF FE);
// anything else is UTF-8 (a UTF-8 BOM becomes U+FEFF) written without an added BOM.
bool ConvertTextToUtf16Le(const Bytes& in, Bytes* out, DecodeFailure* fail);

// UTF-16 to UTF-8 for messages and listings; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view s);
// Strict UTF-8 to UTF-16 for names given on a command line or in tests.
std::u16string FromUtf8(std::string_view s);

// UTF-16LE bytes of a string, as the SIS file stores every name.
Bytes Utf16LeBytes(std::u16string_view s);

}  // namespace sz
