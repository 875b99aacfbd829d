#include "tools/makesis/sis_writer.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

#include "os/le.h"
#include "tools/makesis/unicode.h"

namespace sz {
namespace {

constexpr std::uint64_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max();
constexpr const char* kTooLarge = "the package is larger than a SIS file can hold (4 GiB)";

bool IsFileLine(const PkgLine& l) {
  return l.kind == PkgLineKind::kFile || l.kind == PkgLineKind::kLanguageFile;
}

// Compresses each file to one zlib stream (RFC 1950) at the default level,
// as the SDK tool does: with the same zlib this gives the same bytes. One
// deflate state (some 256 KiB) serves every file of a package, reset between
// files; setting one up per file costs its allocation and page faults each
// time. A reset stream's output does not depend on what it compressed before.
class Deflater {
 public:
  Deflater() = default;
  ~Deflater() {
    if (ready_) deflateEnd(&zs_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Most bytes Append adds for `size` bytes of input.
  std::uint64_t Bound(std::uint64_t size) const { return compressBound(static_cast<uLong>(size)); }

  // Appends the stream for `in` to *out; false when zlib fails (or `in`
  // passes 4 GiB, more than one call takes).
  bool Append(const Bytes& in, Bytes* out) {
    if (in.size() > std::numeric_limits<uInt>::max() || !Start()) return false;
    const std::size_t start = out->size();
    const std::uint64_t room =
        std::min<std::uint64_t>(Bound(in.size()), std::numeric_limits<uInt>::max());
    out->resize(start + room);
    zs_.next_in = in.data();
    zs_.avail_in = static_cast<uInt>(in.size());
    zs_.next_out = out->data() + start;
    zs_.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&zs_, Z_FINISH);
    out->resize(start + (rc == Z_STREAM_END ? room - zs_.avail_out : 0));
    return rc == Z_STREAM_END;
  }

 private:
  // A fresh stream: set up on first use (a package stored uncompressed needs
  // none), reset after that.
  bool Start() {
    if (ready_) return deflateReset(&zs_) == Z_OK;
    ready_ = deflateInit(&zs_, Z_DEFAULT_COMPRESSION) == Z_OK;
    return ready_;
  }

  z_stream zs_{};
  bool ready_ = false;
};

std::size_t ExprSize(const PkgExpr& e) {
  if (e.type == kExprString || e.type == kExprVariable || e.type == kExprNumber) return 12;
  std::size_t n = 4;
  for (const PkgExpr& a : e.args) n += ExprSize(a);
  return n;
}

std::size_t RecordSize(const PkgLine& l, std::size_t langs) {
  switch (l.kind) {
    case PkgLineKind::kFile: return 48;
    case PkgLineKind::kLanguageFile: return 28 + 12 * langs + 8;
    case PkgLineKind::kOptions: return 8 + 8 * langs * l.options.size() + 16;
    case PkgLineKind::kIf:
    case PkgLineKind::kElseIf: return 8 + ExprSize(l.condition);
    default: return 4;
  }
}

std::uint32_t RecordType(PkgLineKind k) {
  switch (k) {
    case PkgLineKind::kFile: return kRecFile;
    case PkgLineKind::kLanguageFile: return kRecLanguageFile;
    case PkgLineKind::kOptions: return kRecOptions;
    case PkgLineKind::kIf: return kRecIf;
    case PkgLineKind::kElseIf: return kRecElseIf;
    case PkgLineKind::kElse: return kRecElse;
    default: return kRecEndIf;
  }
}

std::uint64_t LineSpace(const PkgLine& l) {
  if (!IsFileLine(l) || l.file_type == kFileText || l.file_type == kFileNull ||
      l.file_type == kFileMime)
    return 0;
  std::uint64_t n = 0;
  if (l.file_type == kFileComponent) {
    for (std::uint32_t s : l.component_space) n += s;
  } else {
    for (const Bytes& d : l.data) n += d.size();
  }
  return n;
}

// Space of the lines from *i up to the ELSEIF/ELSE/ENDIF that closes this
// level (or the end); *i is left on that line.
std::uint64_t BlockSpace(const std::vector<PkgLine>& lines, std::size_t* i) {
  std::uint64_t total = 0;
  while (*i < lines.size()) {
    const PkgLineKind k = lines[*i].kind;
    if (k == PkgLineKind::kElseIf || k == PkgLineKind::kElse || k == PkgLineKind::kEndIf)
      return total;
    ++*i;
    if (k != PkgLineKind::kIf) {
      total += LineSpace(lines[*i - 1]);
      continue;
    }
    std::uint64_t largest = 0;  // only one branch of an IF is ever installed
    for (;;) {
      largest = std::max(largest, BlockSpace(lines, i));
      if (*i >= lines.size()) break;
      const PkgLineKind end = lines[(*i)++].kind;
      if (end == PkgLineKind::kEndIf) break;
    }
    total += largest;
  }
  return total;
}

// Builds the blocks after the header. Strings are appended in the order the
// SDK tool hands out their offsets, so each pointer is the running offset.
// The files' data (the code block) go last; each is compressed straight into
// the finished file, and its record's stored length and data pointer are
// patched there.
class Layout {
 public:
  Layout(const Package& pkg, std::uint32_t strings_start)
      : pkg_(pkg), langs_(pkg.languages.size()), strings_start_(strings_start),
        compress_(!(pkg.options & kSisOptNoCompress)), rec_(&recs_), str_(&strings_) {}

  bool Records(std::string* reason) {
    for (auto it = pkg_.lines.rbegin(); it != pkg_.lines.rend(); ++it) {
      const PkgLine& l = *it;
      rec_.U32(RecordType(l.kind));
      if (IsFileLine(l)) {
        if (!FileRecord(l, reason)) return false;
      } else if (l.kind == PkgLineKind::kOptions) {
        rec_.U32(static_cast<std::uint32_t>(l.options.size()));
        for (auto o = l.options.rbegin(); o != l.options.rend(); ++o) {
          for (auto t = o->rbegin(); t != o->rend(); ++t) rec_.U32(Utf16Size(*t));
          for (auto t = o->rbegin(); t != o->rend(); ++t) rec_.U32(AddString(Utf16LeBytes(*t)));
        }
        for (int k = 0; k < 16; ++k) rec_.U8(0xFF);  // every option "selected"
      } else if (l.kind == PkgLineKind::kIf || l.kind == PkgLineKind::kElseIf) {
        rec_.U32(static_cast<std::uint32_t>(ExprSize(l.condition)));
        Expr(l.condition);
      }
    }
    return true;
  }

  void Requisites(LeWriter* w) {
    for (auto r = pkg_.requisites.rbegin(); r != pkg_.requisites.rend(); ++r) {
      w->U32(r->uid);
      w->U16(r->major);
      w->U16(r->minor);
      w->U32(r->variant);
      NameTable(r->names, w);
    }
  }

  // The component-name table opens the string block.
  void ComponentNames(LeWriter* w) { NameTable(pkg_.names, w); }

  // Most bytes the code block can take: what a file is reserved up front.
  std::uint64_t CodeBound() const {
    std::uint64_t n = 0;
    for (const Blob& b : blobs_)
      if (b.data) n += compress_ ? deflater_.Bound(b.data->size()) : b.data->size();
    return n;
  }

  // Appends the code block to `file`, which holds everything before it with
  // the records at `records_at`, and fills in each record's stored lengths
  // and data pointers.
  bool AppendCode(Bytes* file, std::size_t records_at, std::string* reason) {
    LeWriter w(file);
    // A file shipped twice (the export ships a wallpaper again as the
    // background) deflates to the same stream both times, so the second time
    // the first stream is copied. Compressed blobs are looked up by size.
    std::unordered_multimap<std::size_t, std::size_t> by_size;
    std::vector<std::pair<std::size_t, std::size_t>> stored(blobs_.size());  // (start, size)
    for (std::size_t i = 0; i < blobs_.size(); ++i) {
      const Bytes* data = blobs_[i].data;
      const std::size_t start = file->size();
      if (data && !compress_) {
        w.Bytes(data->data(), data->size());
      } else if (data) {
        const std::size_t twin = EarlierTwin(i, by_size);
        if (twin < i) {
          const auto [from, size] = stored[twin];
          file->resize(start + size);
          std::memcpy(file->data() + start, file->data() + from, size);
        } else if (deflater_.Append(*data, file)) {
          by_size.emplace(data->size(), i);
        } else {
          *reason = "zlib could not compress a file";
          return false;
        }
      }
      if (file->size() > kMaxFileSize) {
        *reason = kTooLarge;
        return false;
      }
      stored[i] = {start, file->size() - start};
      w.PatchU32(records_at + blobs_[i].length_at, static_cast<std::uint32_t>(stored[i].second));
      w.PatchU32(records_at + blobs_[i].pointer_at, static_cast<std::uint32_t>(start));
    }
    return true;
  }

  std::uint64_t StringsSize() const { return strings_.size(); }
  const Bytes& recs() const { return recs_; }
  const Bytes& strings() const { return strings_; }

 private:
  static std::uint32_t Utf16Size(const std::u16string& s) {
    return static_cast<std::uint32_t>(s.size() * 2);
  }
  // Empty strings take no room but still get the running offset.
  std::uint32_t AddString(const Bytes& b) {
    const auto ptr = strings_start_ + static_cast<std::uint32_t>(strings_.size());
    str_.Bytes(b.data(), b.size());
    return ptr;
  }
  // L lengths, then L pointers, in stored (reversed) language order.
  void NameTable(const std::vector<std::u16string>& names, LeWriter* w) {
    for (auto n = names.rbegin(); n != names.rend(); ++n) w->U32(Utf16Size(*n));
    for (auto n = names.rbegin(); n != names.rend(); ++n) w->U32(AddString(Utf16LeBytes(*n)));
  }

  // An earlier blob, among `by_size`, with the same bytes as blob `i`; `i`
  // when there is none.
  std::size_t EarlierTwin(std::size_t i,
                          const std::unordered_multimap<std::size_t, std::size_t>& by_size) const {
    const Bytes& data = *blobs_[i].data;
    const auto [first, last] = by_size.equal_range(data.size());
    for (auto it = first; it != last; ++it)
      if (*blobs_[it->second].data == data) return it->second;
    return i;
  }

  // Type, details, source, destination, then per language (reversed): stored
  // lengths, data pointers, original lengths; then the 8-bit MIME type. The
  // stored lengths and data pointers are left 0 for AppendCode.
  bool FileRecord(const PkgLine& l, std::string* reason) {
    const std::size_t n = l.kind == PkgLineKind::kFile ? 1 : langs_;
    const bool null_file = l.file_type == kFileNull;
    if (!null_file && l.data.size() != n) {
      *reason = "file data missing for a package line";
      return false;
    }
    rec_.U32(l.file_type);
    rec_.U32(l.details);
    const Bytes src = null_file ? Bytes{} : Utf16LeBytes(l.stored_source);
    const Bytes dest = Utf16LeBytes(l.destination);
    rec_.U32(static_cast<std::uint32_t>(src.size()));
    rec_.U32(AddString(src));
    rec_.U32(static_cast<std::uint32_t>(dest.size()));
    rec_.U32(AddString(dest));
    // Lengths are 32-bit fields.
    for (std::size_t k = 0; k < n; ++k) {
      if (!null_file && l.data[k].size() > kMaxFileSize) {
        *reason = kTooLarge;
        return false;
      }
    }
    // A null file has no data: length 0, pointing where the next data start.
    const std::size_t lengths_at = rec_.size();
    for (std::size_t k = 0; k < 2 * n; ++k) rec_.U32(0);
    for (std::size_t k = 0; k < n; ++k) {
      blobs_.push_back({null_file ? nullptr : &l.data[n - 1 - k], lengths_at + 4 * k,
                        lengths_at + 4 * (n + k)});
    }
    for (std::size_t k = 0; k < n; ++k)
      rec_.U32(null_file ? 0 : static_cast<std::uint32_t>(l.data[n - 1 - k].size()));
    rec_.U32(static_cast<std::uint32_t>(l.mime.size()));
    rec_.U32(AddString(Bytes(l.mime.begin(), l.mime.end())));
    return true;
  }

  // Prefix order; primitives are 12 bytes (their unused half is zero).
  void Expr(const PkgExpr& e) {
    rec_.U32(e.type);
    if (e.type == kExprString) {
      const Bytes b = Utf16LeBytes(e.text);
      rec_.U32(static_cast<std::uint32_t>(b.size()));
      rec_.U32(AddString(b));
    } else if (e.type == kExprVariable || e.type == kExprNumber) {
      rec_.U32(e.value);
      rec_.U32(0);
    } else {
      for (const PkgExpr& a : e.args) Expr(a);
    }
  }

  // One file's data in the code block, in record order: the bytes shipped
  // (null for a null file) and where its record keeps their stored length
  // and data pointer (offsets in recs_).
  struct Blob {
    const Bytes* data;
    std::size_t length_at;
    std::size_t pointer_at;
  };

  const Package& pkg_;
  std::size_t langs_;
  std::uint32_t strings_start_;
  bool compress_;
  Bytes recs_, strings_;
  LeWriter rec_, str_;
  std::vector<Blob> blobs_;
  Deflater deflater_;
};

}  // namespace

std::uint64_t MaxInstalledSpace(const Package& pkg) {
  std::size_t i = 0;
  std::uint64_t total = 0;
  // A stray ELSE/ENDIF at top level (never from the parser) just ends a block.
  while (i < pkg.lines.size()) {
    total += BlockSpace(pkg.lines, &i);
    if (i < pkg.lines.size()) ++i;
  }
  return total;
}

char16_t InstallDrive(const Package& pkg) {
  char16_t drive = 0;
  for (auto it = pkg.lines.rbegin(); it != pkg.lines.rend(); ++it) {
    if (!IsFileLine(*it) || it->destination.empty()) continue;
    const char16_t c = it->destination[0];
    if (drive == 0) drive = c;
    else if (c != drive) drive = u'!';
  }
  return drive;
}

bool EncodeSis(const Package& pkg, Bytes* out, std::string* reason) {
  const std::size_t langs = pkg.languages.size();
  if (langs == 0 || pkg.names.size() != langs) {
    *reason = "the package needs one name per language";
    return false;
  }
  if (langs > 0xFFFF || pkg.lines.size() > 0xFFFF || pkg.requisites.size() > 0xFFFF ||
      pkg.capabilities.size() > 0xFFFF) {
    *reason = "too many languages, package lines, dependencies or capabilities (65535 at most)";
    return false;
  }
  for (const PkgRequisite& r : pkg.requisites) {
    if (r.names.size() != langs) {
      *reason = "a dependency needs one name per language";
      return false;
    }
  }
  const std::uint64_t max_space = MaxInstalledSpace(pkg);
  std::uint64_t records_size = 0;
  for (const PkgLine& l : pkg.lines) {
    if (l.kind == PkgLineKind::kOptions) {
      for (const auto& o : l.options) {
        if (o.size() != langs) {
          *reason = "an option needs one text per language";
          return false;
        }
      }
    }
    records_size += RecordSize(l, langs);
  }
  // Block offsets follow from the sizes alone.
  const std::uint64_t records_ptr = kSisHeaderSize + 2 * langs;
  const std::uint64_t requisites_ptr = records_ptr + records_size;
  const std::uint64_t capabilities_ptr = requisites_ptr + pkg.requisites.size() * (12 + 8 * langs);
  const std::uint64_t names_ptr = capabilities_ptr + 8 * pkg.capabilities.size();
  const std::uint64_t strings_start = names_ptr + 8 * langs;
  if (strings_start > kMaxFileSize || max_space > kMaxFileSize) {
    *reason = kTooLarge;
    return false;
  }

  Layout layout(pkg, static_cast<std::uint32_t>(strings_start));
  if (!layout.Records(reason)) return false;
  Bytes reqs, names;
  LeWriter req_w(&reqs), names_w(&names);
  layout.Requisites(&req_w);
  layout.ComponentNames(&names_w);
  const std::uint64_t code_ptr = strings_start + layout.StringsSize();
  if (code_ptr > kMaxFileSize) {
    *reason = kTooLarge;
    return false;
  }

  // Sized once for the worst case, so the file never moves while it grows.
  Bytes file;
  file.reserve(static_cast<std::size_t>(std::min(code_ptr + layout.CodeBound(), kMaxFileSize)));
  LeWriter w(&file);
  w.U32(pkg.uid);
  w.U32(kSisUid2Er6);
  w.U32(kSisUid3);
  w.U32(UidChecksum(pkg.uid, kSisUid2Er6, kSisUid3));
  w.U16(0);  // CRC, patched last
  w.U16(static_cast<std::uint16_t>(langs));
  w.U16(static_cast<std::uint16_t>(pkg.lines.size()));
  w.U16(static_cast<std::uint16_t>(pkg.requisites.size()));
  w.U16(0);  // install language, set by the phone
  w.U16(0);  // package lines done, set by the phone
  w.U16(InstallDrive(pkg));
  w.U16(static_cast<std::uint16_t>(pkg.capabilities.size()));
  w.U32(kSisInstallerVersion);
  w.U16(static_cast<std::uint16_t>(pkg.options | kSisOptUnicode));
  w.U16(pkg.type);
  w.U16(pkg.major);
  w.U16(pkg.minor);
  w.U32(pkg.variant);
  w.U32(static_cast<std::uint32_t>(kSisHeaderSize));  // languages
  w.U32(static_cast<std::uint32_t>(records_ptr));
  w.U32(static_cast<std::uint32_t>(requisites_ptr));
  w.U32(0);  // certificates: none
  w.U32(static_cast<std::uint32_t>(names_ptr));
  w.U32(0);  // signature: none
  w.U32(static_cast<std::uint32_t>(capabilities_ptr));
  w.U32(0);  // installed space, set by the phone
  w.U32(static_cast<std::uint32_t>(max_space));
  for (int k = 0; k < 16; ++k) w.U8(0);
  for (auto l = pkg.languages.rbegin(); l != pkg.languages.rend(); ++l) w.U16(*l);
  w.Bytes(layout.recs().data(), layout.recs().size());
  w.Bytes(reqs.data(), reqs.size());
  for (auto c = pkg.capabilities.rbegin(); c != pkg.capabilities.rend(); ++c) {
    w.U32(c->key);
    w.U32(c->value);
  }
  w.Bytes(names.data(), names.size());
  w.Bytes(layout.strings().data(), layout.strings().size());
  if (!layout.AppendCode(&file, static_cast<std::size_t>(records_ptr), reason)) return false;

  const std::uint16_t crc = SisFileCrc(file.data(), file.size());
  file[kSisCrcOffset] = static_cast<std::uint8_t>(crc);
  file[kSisCrcOffset + 1] = static_cast<std::uint8_t>(crc >> 8);
  *out = std::move(file);
  return true;
}

}  // namespace sz
