/*
 * Decodes an installation file held in memory into a SisContents and renders that as text. A
 * single-use SisParser reads the header first, because its counts, block pointers and language
 * count drive the reading that follows, then jumps to each block by its recorded offset. Blob
 * content goes through BlobData, which the parser and the public blob functions share: bounds are
 * checked first, then the bytes are copied or inflated. Inner parser methods store a bare message
 * and return false, and Run adds which part of the file was being read. The blob functions need
 * the SisContents of the same file, since its options say whether the data are compressed.
 */
#include "tools/makesis/sis_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <tuple>

#include "os/le.h"
#include "os/translate.h"
#include "tools/makesis/unicode.h"

namespace sz {
namespace {

// Bounds the recursion of Expr, and with it the stack a nested condition can use. The root is
// depth 0, so depth 100 is still accepted and 101 is refused.
constexpr int kMaxExprDepth = 100;
// Deflate cannot expand data by more than about 1032:1, so no honest file
// inflates to more than this multiple of its own size.
constexpr std::uint64_t kMaxInflateRatio = 1040;
// A maker writes each non-empty string once, so the strings of an honest
// file add up to less than the file; twice that leaves room for one that
// shares a few. Beyond it a file is listing one string over and over.
constexpr std::uint64_t kMaxStringShare = 2;
// zlib's output goes through a buffer of this size.
constexpr std::size_t kInflateChunk = 64 * 1024;

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Inflates the zlib stream in `in` into exactly `expected` bytes. With `out`
// the output is appended as zlib produces it (so a stream that stops short
// costs only what it produced); without, it is counted and dropped. The
// reason is bare.
bool InflateExactly(const std::uint8_t* in, std::size_t size, std::uint64_t expected, Bytes* out,
                    std::string* why) {
  // Zeroing the struct leaves the allocator hooks null, which makes zlib use its own; inflateInit
  // reads them, so they must be set before the call.
  z_stream zs{};
  // The comma form used throughout assigns the message and then yields false as the return value.
  if (inflateInit(&zs) != Z_OK) return *why = Tr("zlib could not start"), false;
  std::vector<std::uint8_t> chunk;
  try {
    chunk.resize(kInflateChunk);
  } catch (const std::bad_alloc&) {
    // From here on zlib holds memory of its own, so this early exit has to release it. Later
    // failures only set `fault` and leave the loop, to pass the common inflateEnd below.
    inflateEnd(&zs);
    return *why = Tr("not enough memory to inflate"), false;
  }
  // Without ZLIB_CONST, zlib declares next_in as non-const; inflate only reads through it. The
  // size comes from a 32-bit stored length, so the cast to uInt below loses nothing.
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(size);
  std::uint64_t produced = 0;
  int rc = Z_OK;
  std::string fault;
  // Each pass offers the whole chunk again as output space and goes on while zlib returns Z_OK.
  // Z_STREAM_END leaves the loop without a fault; other codes set one.
  while (rc == Z_OK) {
    zs.next_out = chunk.data();
    zs.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t got = chunk.size() - zs.avail_out;
    // `produced` stays at or below `expected`, so the subtraction cannot wrap. With 100000 bytes
    // expected, a first full chunk of 65536 leaves 34464, and a second pass yielding more than
    // that stops here before anything is appended.
    if (expected - produced < got) {
      fault = Tr("inflates to more than the {1} bytes recorded", {std::to_string(expected)});
      break;
    }
    produced += got;
    if (out) {
      try {
        out->insert(out->end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
      } catch (const std::bad_alloc&) {
        fault = Tr("not enough memory to inflate {1} bytes", {std::to_string(expected)});
        break;
      }
    }
    // When the input runs out before the stream's end, the next call can make no progress and
    // returns Z_BUF_ERROR. That tells a truncated stream apart from a corrupt one, which gives
    // another code.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
      fault = Tr("is not a complete zlib stream (it stops after {1} bytes)",
                 {std::to_string(produced)});
    } else if (rc != Z_OK && rc != Z_STREAM_END) {
      fault = Tr("is not a valid zlib stream");
    }
  }
  inflateEnd(&zs);
  if (!fault.empty()) return *why = std::move(fault), false;
  // The loop only catches too much output. A stream that ends properly but early, such as 12 bytes
  // where 14 were recorded, is caught here.
  if (produced != expected)
    return *why = Tr("inflates to {1} bytes, not {2}",
                     {std::to_string(produced), std::to_string(expected)}),
           false;
  return true;
}

// Checks a blob's lengths against the file and against each other.
bool CheckBlobBounds(const Bytes& file, bool compressed, const SisBlob& b, std::string* why) {
  // The sum is made in 64 bits: in 32 bits a pointer of 0xFFFFFFFF plus a length of 1 would wrap
  // to 0 and pass. The test also covers empty blobs, whose pointer may equal the file size but not
  // exceed it.
  if (std::uint64_t{b.pointer} + b.stored_length > file.size())
    return *why = Tr("ends past the end of the file"), false;
  // An empty blob holds no zlib stream at all, even in a compressed file, so it is settled here
  // and must record an original length of 0.
  if (b.stored_length == 0) {
    if (b.original_length != 0)
      return *why = Tr("no data for {1} bytes", {std::to_string(b.original_length)}), false;
    return true;
  }
  // An uncompressed file records the same length twice. A compressed one goes on to the ratio
  // test, where 10 stored bytes may claim at most 1040 * 10 + 64 = 10464 bytes; the ratio constant
  // is 64-bit, so the product cannot overflow.
  if (!compressed) {
    if (b.original_length != b.stored_length)
      return *why = Tr("stored and original lengths differ in an uncompressed file"), false;
    return true;
  }
  // No deflate stream of this length could produce more.
  if (b.original_length > kMaxInflateRatio * b.stored_length + 64)
    return *why = Tr("claims more data ({1} bytes) than its compressed form can hold",
                     {std::to_string(b.original_length)}),
           false;
  return true;
}

// The blob's content into *data (or only checked, without `data`).
bool BlobData(const Bytes& file, bool compressed, const SisBlob& b, Bytes* data, std::string* why) {
  // Has to come before the pointer arithmetic below, which relies on the blob lying within the
  // file.
  if (!CheckBlobBounds(file, compressed, b, why)) return false;
  // InflateExactly appends, so content left from an earlier use of the buffer would otherwise stay
  // in front. It also gives an empty blob an empty result.
  if (data) data->clear();
  if (b.stored_length == 0) return true;
  const std::uint8_t* at = file.data() + b.pointer;
  if (!compressed) {
    if (data) {
      // The allocation is at most the file's own size, as the bounds check has already placed the
      // stored bytes inside it.
      try {
        data->assign(at, at + b.stored_length);
      } catch (const std::bad_alloc&) {
        return *why = Tr("not enough memory for {1} bytes", {std::to_string(b.stored_length)}), false;
      }
    }
    return true;
  }
  return InflateExactly(at, b.stored_length, b.original_length, data, why);
}

// Holds a reference to the file and a pointer to the result, so both must outlive it. Its totals
// only grow and the result is appended to, so one instance serves one Run on a freshly reset
// SisContents. After a failure the result keeps what was read up to that point.
class SisParser {
 public:
  // With `with_data` every blob is copied and inflated; `max_layout` is
  // the most the listing itself may take.
  SisParser(const Bytes& file, SisContents* out, bool with_data, std::uint64_t max_layout)
      : f_(file), out_(out), with_data_(with_data), max_layout_(max_layout) {}

  // Reads header, records, dependencies, capabilities and component names, seeking to each block
  // rather than assuming that they follow one another. The counts are 16-bit, so each loop makes
  // at most 65535 passes.
  bool Run(std::string* reason) {
    if (!Header()) return Reject(reason);
    const std::size_t langs = out_->languages.size();
    LeReader r(f_.data(), f_.size());
    r.Seek(out_->records_ptr);
    for (std::size_t i = 0; i < record_count_; ++i) {
      // Sets the prefix for whatever goes wrong from here on, so it must be updated before the
      // part is read, not after.
      where_ = Tr("record {1}", {std::to_string(i)});
      SisRecord rec;
      // The fixed size of the record is charged before its content is parsed; strings and blobs
      // are charged by the methods that read them.
      if (!Spend(sizeof(SisRecord)) || !Record(&r, langs, &rec)) return Reject(reason);
      out_->records.push_back(std::move(rec));
    }
    where_ = Tr("dependencies");
    r.Seek(out_->requisites_ptr);
    for (std::size_t i = 0; i < requisite_count_; ++i) {
      if (!Spend(sizeof(SisRequisite))) return Reject(reason);
      SisRequisite q;
      q.uid = r.U32();
      q.major = r.U16();
      q.minor = r.U16();
      q.variant = r.U32();
      if (!NameTable(&r, langs, &q.names)) return Reject(reason);
      out_->requisites.push_back(std::move(q));
    }
    where_ = Tr("capabilities");
    r.Seek(out_->capabilities_ptr);
    for (std::size_t i = 0; i < capability_count_; ++i) {
      if (!Spend(8)) return Reject(reason);
      // The key is read in a statement of its own because C++ does not fix the order in which
      // function arguments are evaluated; with both reads in the call, key and value could be
      // swapped.
      const std::uint32_t key = r.U32();
      out_->capabilities.emplace_back(key, r.U32());
    }
    // One check serves the whole loop: the values read there steer nothing, so they need no test
    // of their own.
    if (!r.ok()) return Reject(reason, Tr("block ends past the end of the file"));
    where_ = Tr("component names");
    r.Seek(out_->names_ptr);
    if (!NameTable(&r, langs, &out_->names)) return Reject(reason);
    return true;
  }

 private:
  // Turns the stored message into the caller's reason, as in "record 3: string length 5 is odd".
  // With where_ empty, as for most header errors, the message goes out alone. A null `reason` is
  // accepted.
  bool Reject(std::string* reason, std::string why = {}) {
    if (!why.empty()) error_ = std::move(why);
    // Translators: {1} is a part of the installation file ("record 3",
    // "languages"), {2} what is wrong in it.
    if (reason) *reason = where_.empty() ? error_ : Tr("{1}: {2}", {where_, error_});
    return false;
  }
  // Only records the message. The false it returns travels up through the inner methods to Run,
  // which calls Reject once.
  bool Error(std::string why) {
    error_ = std::move(why);
    return false;
  }
  // Counts memory the listing is about to take; false past the budget.
  bool Spend(std::uint64_t bytes) {
    // The total is a running one and is not given back. With a budget of 1000 and 990 taken, 8
    // more bytes pass at 998, and the next 8 fail at 1006. Callers spend before they allocate, so
    // a refusal comes ahead of the memory use.
    layout_ += bytes;
    if (layout_ <= max_layout_) return true;
    return Error(Tr("the package lines take more than {1} bytes to list",
                    {std::to_string(max_layout_)}));
  }

  bool Header() {
    // Enough to read the UIDs. The full header size is asked for only after the release is known,
    // so a short Release 5 file is reported as unsupported rather than cut short.
    if (f_.size() < 0x44) return Error(Tr("too short for a SIS file ({1} bytes)", {std::to_string(f_.size())}));
    LeReader r(f_.data(), f_.size());
    SisContents& s = *out_;
    s.uid1 = r.U32();
    s.uid2 = r.U32();
    s.uid3 = r.U32();
    s.uid4 = r.U32();
    if (s.uid3 != kSisUid3 || (s.uid2 != kSisUid2Er6 && s.uid2 != kSisUid2Er5))
      return Error(Tr("not a SIS file (UIDs {1} {2} {3})", {Hex(s.uid1), Hex(s.uid2), Hex(s.uid3)}));
    if (s.uid2 == kSisUid2Er5)
      return Error(Tr("EPOC Release 5 SIS files (8-bit names) are not supported"));
    if (f_.size() < kSisHeaderSize) return Error(Tr("the header is cut short"));
    // From here the reads follow the header's field order, and each one sets the offset of the
    // next. Leaving out or moving a read would shift every later field.
    s.crc = r.U16();
    const std::uint16_t langs = r.U16();
    // The counts of records, dependencies and capabilities go to members, not to the result, where
    // the vector sizes show them.
    record_count_ = r.U16();
    requisite_count_ = r.U16();
    s.install_language = r.U16();
    s.install_files = r.U16();
    s.install_drive = r.U16();
    capability_count_ = r.U16();
    s.installer_version = r.U32();
    s.options = r.U16();
    s.type = r.U16();
    s.major = r.U16();
    s.minor = r.U16();
    s.variant = r.U32();
    s.languages_ptr = r.U32();
    s.records_ptr = r.U32();
    s.requisites_ptr = r.U32();
    s.certificates_ptr = r.U32();
    s.names_ptr = r.U32();
    s.signature_ptr = r.U32();
    s.capabilities_ptr = r.U32();
    s.installed_space = r.U32();
    s.max_installed_space = r.U32();
    s.computed_crc = SisFileCrc(f_.data(), f_.size());
    s.computed_uid4 = UidChecksum(s.uid1, s.uid2, s.uid3);
    // A mismatch is only noted, and parsing goes on, so a listing can show the stored and the
    // computed value side by side.
    s.crc_ok = s.computed_crc == s.crc;
    s.uid_checksum_ok = s.computed_uid4 == s.uid4;
    if (!(s.options & kSisOptUnicode)) return Error(Tr("files with 8-bit names are not supported"));
    // Later code depends on at least one language: OptionsRecord divides by the count.
    if (langs == 0) return Error(Tr("the file names no language"));
    where_ = Tr("languages");
    r.Seek(s.languages_ptr);
    if (!Spend(std::uint64_t{langs} * 2)) return false;
    for (std::size_t i = 0; i < langs; ++i) s.languages.push_back(r.U16());
    if (!r.ok()) return Error(Tr("block ends past the end of the file"));
    // Back to no prefix; Run names the next part itself.
    where_.clear();
    return true;
  }

  // A UTF-16LE string given by its length in bytes and its pointer.
  bool StringAt(std::uint32_t len, std::uint32_t ptr, std::string* out) {
    // Makes an empty string come out empty even when `out` held text, since the next line returns
    // without writing to it.
    out->clear();
    if (len == 0) return true;  // empty strings may point anywhere
    if (len % 2) return Error(Tr("string length {1} is odd", {std::to_string(len)}));
    if (std::uint64_t{ptr} + len > f_.size()) return Error(Tr("string ends past the end of the file"));
    // Counts every reference, including repeated ones to the same bytes. In a file of 1000 bytes
    // the strings may add up to 2000, which bounds the work however often a record points at one
    // long string.
    strings_ += len;
    if (strings_ > kMaxStringShare * f_.size())
      return Error(Tr("its strings add up to more than the file holds"));
    // Up to three bytes of UTF-8 for each 16-bit unit.
    if (!Spend(std::uint64_t{len} / 2 * 3)) return false;
    // Bytes are joined low first, so 0x41 0x00 becomes 0x0041, "A". The even length checked above
    // means the second byte of each pair is within the string.
    std::u16string s;
    for (std::uint32_t i = 0; i < len; i += 2)
      s.push_back(static_cast<char16_t>(f_[ptr + i] | f_[ptr + i + 1] << 8));
    *out = ToUtf8(s);
    return true;
  }
  // A length and a pointer at r's position.
  bool String(LeReader* r, std::string* out) {
    // Separate statements keep the reads in file order, length before pointer.
    const std::uint32_t len = r->U32();
    const std::uint32_t ptr = r->U32();
    if (!r->ok()) return Error(Tr("block ends past the end of the file"));
    return StringAt(len, ptr, out);
  }

  // L lengths, then L pointers.
  bool NameTable(LeReader* r, std::size_t langs, std::vector<std::string>* names) {
    // Each language takes 8 bytes, a length and a pointer. Dividing the remaining bytes instead of
    // multiplying the count avoids overflow, and doing it first keeps the vectors below from being
    // sized for a table that cannot fit.
    const std::size_t at = r->pos();
    if (!r->ok() || (f_.size() - at) / 8 < langs) return Error(Tr("block ends past the end of the file"));
    if (!Spend(langs * (sizeof(std::uint32_t) + sizeof(std::string)))) return false;
    // All lengths precede all pointers (for two languages: len0, len1, ptr0, ptr1), so the lengths
    // must be kept until their pointers come up.
    std::vector<std::uint32_t> lengths(langs);
    for (std::uint32_t& len : lengths) len = r->U32();
    names->assign(langs, {});
    for (std::size_t i = 0; i < langs; ++i) {
      if (!StringAt(lengths[i], r->U32(), &(*names)[i])) return false;
    }
    return true;
  }

  bool Record(LeReader* r, std::size_t langs, SisRecord* rec) {
    const std::uint32_t type = r->U32();
    if (!r->ok()) return Error(Tr("block ends past the end of the file"));
    // Must precede the cast to the enum. RecordName later uses the type as an array index without
    // a check of its own.
    if (type > kRecEndIf) return Error(Tr("unknown record type {1}", {std::to_string(type)}));
    rec->type = static_cast<SisRecordType>(type);
    switch (rec->type) {
      case kRecFile:
      // A plain file record has one blob whatever the number of languages; a language-dependent
      // one has a blob for each.
      case kRecLanguageFile: return FileRecord(r, rec->type == kRecFile ? 1 : langs, rec);
      case kRecOptions: return OptionsRecord(r, langs, rec);
      case kRecIf:
      case kRecElseIf: {
        const std::uint32_t size = r->U32();
        const std::size_t start = r->pos();
        if (!r->ok() || size > f_.size() - start) return Error(Tr("condition ends past the end of the file"));
        // This reader ends where the condition ends, so an expression cannot run on into the next
        // record. It starts from the beginning of the file to keep positions absolute, hence the
        // Seek.
        LeReader expr(f_.data(), start + size);
        expr.Seek(start);
        if (!Expr(&expr, 0, &rec->condition)) return false;
        // The expression must use up exactly the size recorded. One that ends early is refused
        // too, as the leftover bytes would have no meaning.
        if (expr.pos() != start + size) return Error(Tr("condition size does not match its content"));
        // Parsing moved only the separate reader, so the main one is still at the start of the
        // condition.
        r->Seek(start + size);
        return true;
      }
      default: return true;  // ELSE, ENDIF: the type alone
    }
  }

  bool FileRecord(LeReader* r, std::size_t n, SisRecord* rec) {
    rec->file_type = r->U32();
    rec->details = r->U32();
    if (!String(r, &rec->source) || !String(r, &rec->destination)) return false;
    // Three 32-bit fields per blob make 12 bytes. Testing for them here keeps the resize below
    // within what the file can describe.
    if (!r->ok() || (f_.size() - r->pos()) / 12 < n) return Error(Tr("block ends past the end of the file"));
    if (!Spend(n * sizeof(SisBlob))) return false;
    rec->blobs.resize(n);
    // The fields are stored by column: all stored lengths, then all pointers, then all original
    // lengths. One loop filling a blob at a time would mix them up.
    for (SisBlob& b : rec->blobs) b.stored_length = r->U32();
    for (SisBlob& b : rec->blobs) b.pointer = r->U32();
    for (SisBlob& b : rec->blobs) b.original_length = r->U32();
    const std::uint32_t mime_len = r->U32();
    const std::uint32_t mime_ptr = r->U32();
    if (!r->ok()) return Error(Tr("block ends past the end of the file"));
    // A length of 0 makes the pointer irrelevant, as with other strings. The MIME type is copied
    // byte for byte but counts towards the same string total and budget.
    if (mime_len && std::uint64_t{mime_ptr} + mime_len > f_.size())
      return Error(Tr("MIME type ends past the end of the file"));
    strings_ += mime_len;
    if (strings_ > kMaxStringShare * f_.size())
      return Error(Tr("its strings add up to more than the file holds"));
    if (!Spend(mime_len)) return false;
    if (mime_len) rec->mime.assign(f_.begin() + mime_ptr, f_.begin() + mime_ptr + mime_len);
    // Data are handled only once the whole record has been read. The language index is put in
    // front of the bare reason, and Reject adds the record: "record 3: data of language 0: ...".
    for (std::size_t i = 0; i < n; ++i) {
      if (!Blob(&rec->blobs[i])) {
        error_ = Tr("data of language {1}: {2}", {std::to_string(i), error_});
        return false;
      }
    }
    return true;
  }

  bool Blob(SisBlob* b) {
    const bool compressed = !(out_->options & kSisOptNoCompress);
    // For a layout the lengths are checked but nothing is inflated, so a corrupt zlib stream goes
    // unnoticed until the blob is read or checked.
    if (!with_data_) return CheckBlobBounds(f_, compressed, *b, &error_);
    // A running total beyond what the whole file could hold: records
    // sharing one block.
    inflated_ += b->original_length;
    // Each blob already passed or failed on its own lengths; this limits their sum. A compressed
    // file of 1000 bytes may claim 1040 * 1000 + 4096 = 1044096 bytes over all its records.
    if (compressed && inflated_ > kMaxInflateRatio * f_.size() + 4096)
      return Error(Tr("claims more data ({1} bytes) than its compressed form can hold",
                      {std::to_string(b->original_length)}));
    if (!BlobData(f_, compressed, *b, &b->data, &error_)) return false;
    // Relies on BlobData having confirmed that the pointer and length lie within the file, so it
    // must stay after that call.
    b->stored.assign(f_.begin() + b->pointer, f_.begin() + b->pointer + b->stored_length);
    return true;
  }

  bool OptionsRecord(LeReader* r, std::size_t langs, SisRecord* rec) {
    const std::uint32_t count = r->U32();
    // Each option is a name table of 8 bytes per language. The division is valid because Header
    // refuses a file without languages, and it limits `count` before the loop starts.
    if (!r->ok() || (f_.size() - r->pos()) / 8 / langs < count)
      return Error(Tr("options end past the end of the file"));
    for (std::uint32_t k = 0; k < count; ++k) {
      if (!Spend(sizeof(std::vector<std::string>))) return false;
      std::vector<std::string> texts;
      if (!NameTable(r, langs, &texts)) return false;
      rec->options.push_back(std::move(texts));
    }
    // The block has a fixed 16 bytes whatever the number of options, and has to be passed over to
    // reach the next record.
    r->Skip(16);  // "selected" bits
    // Error returns false, so this yields true, or stores the message and yields false.
    return r->ok() || Error(Tr("options end past the end of the file"));
  }

  // Renders the expression at r's position in prefix order.
  bool Expr(LeReader* r, int depth, std::string* out) {
    // Checked before anything is read; every operand is parsed with depth + 1.
    if (depth > kMaxExprDepth) return Error(Tr("condition nested too deeply"));
    const std::uint32_t type = r->U32();
    if (!r->ok()) return Error(Tr("condition ends early"));
    // Indexed directly by node type, so the order must match the values of the operator types,
    // from 0 up to kExprOr.
    static const char* const kOps[] = {"=", "<>", ">", "<", ">=", "<=", "AND", "OR"};
    std::string a, b;
    switch (type) {
      case kExprString: {
        if (!String(r, &a)) return false;
        *out = "\"" + a + "\"";
        return true;
      }
      case kExprNumber:
      case kExprVariable: {
        const std::uint32_t v = r->U32();
        // Numbers and variables have an unused second half, which makes them as long as a string
        // node with its length and pointer: 12 bytes with the type.
        r->Skip(4);
        if (!r->ok()) return Error(Tr("condition ends early"));
        // The number behind an option variable is its distance from the base: kVarOptionBase + 1
        // prints as "option1". The base itself falls through to the name lookup, and a variable
        // without a name is shown in hex.
        if (type == kExprNumber) {
          *out = std::to_string(v);
        } else if (v > kVarOptionBase && v <= kVarOptionBase + 0xFFFF) {
          *out = "option" + std::to_string(v - kVarOptionBase);
        } else {
          const std::string_view name = ConditionVariableName(v);
          *out = name.empty() ? "variable(" + Hex(v) + ")" : std::string(name);
        }
        return true;
      }
      case kExprExists:
      case kExprDevCap:
      case kExprNot:
        if (!Expr(r, depth + 1, &a)) return false;
        *out = type == kExprNot ? "NOT (" + a + ")"
                                : std::string(type == kExprExists ? "exists(" : "devcap(") + a + ")";
        return true;
      case kExprAppCap:
        // The && fixes the order, so the first operand is read before the second; both come from
        // the same reader position.
        if (!Expr(r, depth + 1, &a) || !Expr(r, depth + 1, &b)) return false;
        *out = "appcap(" + a + ", " + b + ")";
        return true;
      default:
        if (type > kExprOr) return Error(Tr("unknown condition node {1}", {std::to_string(type)}));
        // Every binary node brings its own parentheses, so the text shows the tree's grouping
        // without relying on operator precedence, as in "((option1 = 1) OR (option2 = 1))".
        if (!Expr(r, depth + 1, &a) || !Expr(r, depth + 1, &b)) return false;
        *out = "(" + a + " " + kOps[type] + " " + b + ")";
        return true;
    }
  }

  const Bytes& f_;
  SisContents* out_;
  std::size_t record_count_ = 0, requisite_count_ = 0, capability_count_ = 0;
  const bool with_data_;
  const std::uint64_t max_layout_;
  // Sum of the original lengths claimed so far, used only when data are loaded.
  std::uint64_t inflated_ = 0;
  std::uint64_t strings_ = 0;  // bytes of strings read
  std::uint64_t layout_ = 0;   // bytes the listing takes, roughly
  std::string where_;  // the part being read, for messages
  std::string error_;
};

std::string LanguageLabel(std::uint16_t lang) {
  const std::string_view code = LanguageCode(lang);
  return code.empty() ? std::to_string(lang) : std::string(code);
}

// The file type is taken from the record unchecked, so values of 6 and above must be handled here.
const char* FileTypeName(std::uint32_t t) {
  static const char* const kNames[] = {"FF (install)",   "FT (text shown at install)",
                                       "component SIS",  "FR (install and run)",
                                       "FN (deleted at removal)", "FM (open with MIME handler)"};
  return t < 6 ? kNames[t] : "unknown";
}

// Has no range check: it counts on the parser having refused types past ENDIF. The names must stay
// in the order of the enum values.
const char* RecordName(SisRecordType t) {
  static const char* const kNames[] = {"file", "language-dependent file", "options",
                                       "IF", "ELSEIF", "ELSE", "ENDIF"};
  return kNames[t];
}

}  // namespace

// The result is reset first, so a SisContents can be reused. When this returns false it may be
// partly filled.
bool ReadSis(const Bytes& file, SisContents* out, std::string* reason) {
  *out = SisContents{};
  return SisParser(file, out, true, kSisNoLimit).Run(reason);
}

bool ReadSisLayout(const Bytes& file, SisContents* out, std::string* reason,
                   std::uint64_t max_layout_bytes) {
  *out = SisContents{};
  return SisParser(file, out, false, max_layout_bytes).Run(reason);
}

bool ReadSisBlob(const Bytes& file, const SisContents& sis, const SisBlob& blob,
                 std::uint64_t max_bytes, Bytes* data, std::string* reason) {
  data->clear();
  // Tests only the recorded size, which is enough to limit the output: BlobData fails as soon as
  // the content would pass that size.
  if (blob.original_length > max_bytes)
    return *reason = Tr("holds {1} bytes, more than the {2} expected",
                        {std::to_string(blob.original_length), std::to_string(max_bytes)}),
           false;
  return BlobData(file, !(sis.options & kSisOptNoCompress), blob, data, reason);
}

bool CheckSisBlob(const Bytes& file, const SisContents& sis, const SisBlob& blob,
                  std::string* reason) {
  // Without a destination the inflated bytes are counted and dropped chunk by chunk; for an
  // uncompressed file only the lengths are checked.
  return BlobData(file, !(sis.options & kSisOptNoCompress), blob, nullptr, reason);
}

bool CheckSisData(const Bytes& file, const SisContents& sis, std::string* reason) {
  const bool compressed = !(sis.options & kSisOptNoCompress);
  std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> checked;
  std::uint64_t inflated = 0;
  for (std::size_t i = 0; i < sis.records.size(); ++i) {
    const SisRecord& r = sis.records[i];
    for (std::size_t k = 0; k < r.blobs.size(); ++k) {
      const SisBlob& b = r.blobs[k];
      // Blocks are told apart by pointer and both lengths. One already in the set passed earlier,
      // since a failure returns at once, so it is neither inflated nor counted again.
      if (!checked.emplace(b.pointer, b.stored_length, b.original_length).second) continue;
      std::string why;
      inflated += b.original_length;
      // Tested before the blob is inflated, so the work stops as soon as the claims pass the
      // limit.
      if (compressed && inflated > kMaxInflateRatio * file.size() + 4096) {
        why = Tr("claims more data ({1} bytes) than its compressed form can hold",
                 {std::to_string(b.original_length)});
      } else if (CheckSisBlob(file, sis, b, &why)) {
        continue;
      }
      *reason = Tr("{1}: {2}", {Tr("record {1}", {std::to_string(i)}),
                                Tr("data of language {1}: {2}", {std::to_string(k), why})});
      return false;
    }
  }
  return true;
}

std::string FormatSisListing(const SisContents& s) {
  std::string o;
  auto line = [&o](const std::string& text) { o += text + "\n"; };
  static const char* const kTypes[] = {"SA (application)", "SY (system)", "SO (option)",
                                       "SC (configuration)", "SP (patch)", "SU (upgrade)"};
  line("UIDs:              " + Hex(s.uid1) + " " + Hex(s.uid2) + " " + Hex(s.uid3));
  line("UID checksum:      " + Hex(s.uid4) + (s.uid_checksum_ok ? " (ok)" : " (WRONG, should be " + Hex(s.computed_uid4) + ")"));
  char crc[64];
  std::snprintf(crc, sizeof crc, "0x%04X", s.crc);
  std::string crc_line = std::string("CRC:               ") + crc;
  if (s.crc_ok) {
    crc_line += " (ok)";
  } else {
    // Reuses the buffer, which is possible because crc_line already holds a copy of the first
    // text.
    std::snprintf(crc, sizeof crc, " (WRONG, should be 0x%04X)", s.computed_crc);
    crc_line += crc;
  }
  line(crc_line);
  std::string langs;
  for (std::uint16_t l : s.languages) langs += (langs.empty() ? "" : " ") + LanguageLabel(l);
  line("Languages:         " + langs);
  // Names and languages are paired by index in stored order; the double bound covers vectors of
  // different lengths.
  for (std::size_t i = 0; i < s.names.size() && i < s.languages.size(); ++i)
    line("Name (" + LanguageLabel(s.languages[i]) + "):         " + s.names[i]);
  // A one-digit minor version gets a leading zero: 1 and 5 print as 1.05, 1 and 12 as 1.12.
  line("Version:           " + std::to_string(s.major) + "." + (s.minor < 10 ? "0" : "") +
       std::to_string(s.minor) + ", variant " + std::to_string(s.variant));
  // Both branches must be const char*. The temporary string behind c_str() lives until the end of
  // the full expression, long enough to be copied into the line.
  line(std::string("Type:              ") + (s.type < 6 ? kTypes[s.type] : std::to_string(s.type).c_str()));
  std::string opts;
  if (s.options & kSisOptUnicode) opts += " Unicode";
  if (s.options & kSisOptDistributable) opts += " Distributable";
  if (s.options & kSisOptNoCompress) opts += " NoCompress";
  if (s.options & kSisOptShutdownApps) opts += " ShutdownApps";
  char flags[16];
  // The raw value is printed as well, so bits without a name below still show.
  std::snprintf(flags, sizeof flags, "0x%04X", s.options);
  line(std::string("Options:           ") + flags + opts);
  line("Install drive:     " + (s.install_drive ? ToUtf8(std::u16string(1, s.install_drive)) : std::string("(none)")));
  line("Installer version: " + std::to_string(s.installer_version));
  line("Max. space:        " + std::to_string(s.max_installed_space) + " bytes");
  for (const SisRequisite& q : s.requisites) {
    std::string names;
    for (const std::string& n : q.names) names += (names.empty() ? "\"" : ", \"") + n + "\"";
    line("Requires:          " + Hex(q.uid) + " version " + std::to_string(q.major) + "." +
         std::to_string(q.minor) + ", variant " + std::to_string(q.variant) + ": " + names);
  }
  for (const auto& [key, value] : s.capabilities)
    line("Capability:        " + std::to_string(key) + " = " + std::to_string(value));
  line("Package lines (" + std::to_string(s.records.size()) + ", last script line first):");
  for (std::size_t i = 0; i < s.records.size(); ++i) {
    const SisRecord& r = s.records[i];
    std::string head = "  [" + std::to_string(i) + "] " + RecordName(r.type);
    if (r.type == kRecIf || r.type == kRecElseIf) head += " " + r.condition;
    line(head);
    if (r.type == kRecOptions) {
      for (const auto& texts : r.options) {
        std::string t;
        for (const std::string& x : texts) t += (t.empty() ? "\"" : ", \"") + x + "\"";
        line("      option: " + t);
      }
    }
    // What follows uses fields that are filled for the two file record types only.
    if (r.type != kRecFile && r.type != kRecLanguageFile) continue;
    char details[16];
    std::snprintf(details, sizeof details, "0x%X", r.details);
    line(std::string("      type ") + FileTypeName(r.file_type) + ", details " + details +
         (r.mime.empty() ? "" : ", MIME " + r.mime));
    line("      source \"" + r.source + "\" -> \"" + r.destination + "\"");
    for (std::size_t k = 0; k < r.blobs.size(); ++k) {
      const SisBlob& b = r.blobs[k];
      // The blob index equals the stored language index, but a single blob gets no label, as a
      // plain file record belongs to no one language.
      std::string label = r.blobs.size() > 1 && k < s.languages.size()
                              ? LanguageLabel(s.languages[k]) + ": " : std::string();
      line("      " + label + std::to_string(b.original_length) + " bytes (" +
           std::to_string(b.stored_length) + " stored at " + std::to_string(b.pointer) + ")");
    }
  }
  return o;
}

// `index` must be below the number of records; it is not checked. With index 7 and the destination
// "!:\System\Apps\a.app" the result is "007.a.app".
std::string ExtractName(const SisContents& sis, std::size_t index, std::size_t blob) {
  const SisRecord& r = sis.records[index];
  const std::string& path = r.destination.empty() ? r.source : r.destination;
  // The colon counts as a separator too, so a bare "c:a.txt" loses its drive.
  std::size_t cut = path.find_last_of("\\/:");
  std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  std::string safe;
  // The cast matters where char is signed: bytes of 0x80 and above, as in multi-byte UTF-8, would
  // be negative and turn into underscores.
  for (char c : base) safe.push_back(static_cast<unsigned char>(c) < 0x20 ? '_' : c);
  // A path that ends in a separator leaves nothing after the cut, and "." and ".." are directory
  // names, so a fixed name stands in for all three.
  if (safe.empty() || safe == "." || safe == "..") safe = "file";
  char prefix[32];
  // Pads to three digits so names sort in record order up to 999; larger numbers simply get
  // longer. The number also keeps records with the same last path element apart.
  std::snprintf(prefix, sizeof prefix, "%03zu.", index);
  std::string name = prefix;
  if (r.blobs.size() > 1 && blob < sis.languages.size())
    name += LanguageLabel(sis.languages[blob]) + ".";
  return name + safe;
}

}  // namespace sz
