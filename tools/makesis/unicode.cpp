/*
 * Converts text between UTF-8, UTF-16 bytes and UTF-16 strings. Incoming bytes are sorted by their
 * byte order mark and passed to one of two decoders, which turn malformed input into U+FFFD and
 * carry on to the end, so there is a complete result even when they return false. Both decoders
 * append to the output string, and its length at the moment of a failure gives the reported unit
 * index. The outgoing conversions report no errors.
 */
#include "tools/makesis/unicode.h"

#include <cstdint>
#include <cstdio>

namespace sz {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects a code point of at most U+10FFFF. Above U+FFFF it is split into a surrogate pair:
// U+1F600 less 0x10000 is 0xF600, whose top bits 0x3D give 0xD83D and low ten bits 0x200 give
// 0xDE00.
void AppendCodePoint(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

std::string Hex2(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// Notes the first failure only; later ones are replaced silently. The reason
// is only worded for the first, so a long run of bad bytes costs no more than
// replacing them.
template <typename Reason>
void NoteFailure(DecodeFailure* fail, bool* failed, std::size_t byte_offset, std::size_t unit_index,
                 Reason reason) {
  if (*failed) return;
  *failed = true;
  // `failed` is set even when `fail` is null, so the decoder's return value is right for callers
  // that want no details.
  if (fail) *fail = DecodeFailure{byte_offset, unit_index, reason()};
}

// Length of the UTF-8 sequence starting at p[i] if it is well formed (no
// overlong forms, no surrogates, nothing above U+10FFFF), else 0.
std::size_t Utf8SequenceLength(const Bytes& p, std::size_t i, char32_t* cp) {
  const std::uint8_t b0 = p[i];
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t c;
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // Continuation bytes, 0xC0 and 0xC1 (overlong only) and anything from 0xF5 up cannot start a
    // sequence.
    return 0;
  }
  // Keeps the loop below inside the buffer. The caller then skips one byte at a time, so a text
  // ending in a cut E2 82 yields two replacements.
  if (p.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const std::uint8_t b = p[i + k];
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  *cp = c;
  return len;
}

bool DecodeUtf8(const Bytes& in, std::size_t start, std::u16string* out, DecodeFailure* fail) {
  bool failed = false;
  for (std::size_t i = start; i < in.size();) {
    char32_t c;
    std::size_t n = Utf8SequenceLength(in, i, &c);
    if (n == 0) {
      // Must run before the push, so that the unit index is that of the replacement character
      // itself.
      NoteFailure(fail, &failed, i, out->size(), [&] {
        return "invalid UTF-8 byte " + Hex2(in[i]) + " at offset " + std::to_string(i);
      });
      out->push_back(kReplacement);
      ++i;  // always advance: a bad byte never stalls the decoder
      continue;
    }
    AppendCodePoint(c, out);
    i += n;
  }
  return !failed;
}

bool DecodeUtf16(const Bytes& in, bool big_endian, std::size_t start, std::u16string* out,
                 DecodeFailure* fail) {
  bool failed = false;
  // Leaves out a trailing odd byte, so `unit` never reads past the buffer. `start` must not exceed
  // the input size, or the subtraction wraps.
  const std::size_t end = in.size() - (in.size() - start) % 2;
  auto unit = [&](std::size_t i) -> char16_t {
    return big_endian ? static_cast<char16_t>(in[i] << 8 | in[i + 1])
                      : static_cast<char16_t>(in[i] | in[i + 1] << 8);
  };
  for (std::size_t i = start; i < end; i += 2) {
    const char16_t u = unit(i);
    if (IsHighSurrogate(u) && i + 2 < end && IsLowSurrogate(unit(i + 2))) {
      out->push_back(u);
      out->push_back(unit(i + 2));
      // Together with the loop's own step this passes all four bytes of the pair.
      i += 2;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      NoteFailure(fail, &failed, i, out->size(),
                  [&] { return "unpaired UTF-16 surrogate at offset " + std::to_string(i); });
      out->push_back(kReplacement);
    } else {
      out->push_back(u);
    }
  }
  if (end != in.size()) {
    NoteFailure(fail, &failed, end, out->size(), [&] {
      return "UTF-16 text has an odd number of bytes (" + std::to_string(in.size()) + ")";
    });
    out->push_back(kReplacement);
  }
  return !failed;
}

}  // namespace

// UTF-16 is recognised only by its byte order mark; anything else is decoded as UTF-8. A kept mark
// becomes a leading U+FEFF, and failure offsets count from the start of `in`, mark included.
bool DecodeUnicodeText(const Bytes& in, bool keep_bom, std::u16string* out, DecodeFailure* fail) {
  out->clear();
  const bool le = in.size() >= 2 && in[0] == 0xFF && in[1] == 0xFE;
  const bool be = in.size() >= 2 && in[0] == 0xFE && in[1] == 0xFF;
  if (le || be) return DecodeUtf16(in, be, keep_bom ? 0 : 2, out, fail);
  const bool utf8_bom = in.size() >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF;
  return DecodeUtf8(in, utf8_bom && !keep_bom ? 3 : 0, out, fail);
}

bool ConvertTextToUtf16Le(const Bytes& in, Bytes* out, DecodeFailure* fail) {
  std::u16string text;
  // On failure `*out` is left untouched. A mark in the input comes out as FF FE, whichever
  // encoding it had; none is added.
  if (!DecodeUnicodeText(in, /*keep_bom=*/true, &text, fail)) return false;
  *out = Utf16LeBytes(text);
  return true;
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      // Reverses the split in AppendCodePoint: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view s) {
  std::u16string out;
  // Bad bytes silently become U+FFFD, and a leading byte order mark is kept as U+FEFF.
  DecodeUtf8(Bytes(s.begin(), s.end()), 0, &out, nullptr);
  return out;
}

// Writes the low byte first whatever the host's byte order. Units are copied unchecked, so an
// unpaired surrogate passes through, unlike in ToUtf8.
Bytes Utf16LeBytes(std::u16string_view s) {
  Bytes out;
  out.reserve(s.size() * 2);
  for (char16_t u : s) {
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

}  // namespace sz
