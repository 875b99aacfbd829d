// Reads EPOC Release 6 installation files (.sis): the header, languages,
// names, every package line with its files inflated, the dependencies and
// capabilities, and whether the CRC and the UID checksum hold.
//
//   sz::SisContents sis;
//   std::string why;
//   if (!sz::ReadSis(bytes, &sis, &why)) ...;      // malformed: `why` says where
//   if (!sis.crc_ok || !sis.uid_checksum_ok) ...;  // readable but damaged
//   for (const sz::SisRecord& r : sis.records) ... r.destination, r.blobs[0].data
//
// A reader that needs a few of the files reads the layout alone
// (ReadSisLayout) and inflates just those (ReadSisBlob), each within a size
// it names. Every size the file gives is checked before memory is spent on
// it: strings may not add up to more than the file could hold, the layout
// keeps to its budget, and inflated data grow as zlib produces them, never
// allocated up front from a length the file claims.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/file_util.h"
#include "tools/makesis/sis_format.h"

namespace sz {

// One shipped file of a record (one per language in a language-dependent
// record, in stored language order).
struct SisBlob {
  std::uint32_t stored_length = 0;    // bytes in the file (compressed unless NoCompress)
  std::uint32_t pointer = 0;          // absolute offset of the stored bytes
  std::uint32_t original_length = 0;  // size once inflated
  Bytes stored;                       // the stored bytes as they are (ReadSis only)
  Bytes data;                         // the file's content, inflated and length-checked (ReadSis only)
};

// A package line. Records are listed in stored order, which is the reverse
// of the package script's order.
struct SisRecord {
  SisRecordType type = kRecFile;
  // kRecFile / kRecLanguageFile.
  std::uint32_t file_type = 0;  // SisFileType
  std::uint32_t details = 0;    // FT button, FR/FM flags, component UID
  std::string source;           // UTF-8; whatever the maker stored
  std::string destination;      // UTF-8; empty for FT with a button and components
  std::string mime;             // 8-bit as stored
  std::vector<SisBlob> blobs;
  // kRecOptions: [option][language], both in stored order.
  std::vector<std::vector<std::string>> options;
  // kRecIf / kRecElseIf: the condition in readable form, e.g.
  // `exists("c:\x.txt") AND (Language = 1)`.
  std::string condition;
};

struct SisRequisite {
  std::uint32_t uid = 0;
  std::uint16_t major = 0, minor = 0;
  std::uint32_t variant = 0;
  std::vector<std::string> names;  // stored language order
};

struct SisContents {
  std::uint32_t uid1 = 0, uid2 = 0, uid3 = 0, uid4 = 0;
  std::uint16_t crc = 0;
  std::uint16_t install_language = 0, install_files = 0;
  char16_t install_drive = 0;
  std::uint32_t installer_version = 0;
  std::uint16_t options = 0;  // kSisOpt* flags
  std::uint16_t type = 0;     // SisType
  std::uint16_t major = 0, minor = 0;
  std::uint32_t variant = 0;
  std::uint32_t languages_ptr = 0, records_ptr = 0, requisites_ptr = 0, certificates_ptr = 0,
                names_ptr = 0, signature_ptr = 0, capabilities_ptr = 0;
  std::uint32_t installed_space = 0, max_installed_space = 0;

  std::vector<std::uint16_t> languages;  // stored order (reverse of the script's)
  std::vector<std::string> names;        // component name per stored language, UTF-8
  std::vector<SisRecord> records;
  std::vector<SisRequisite> requisites;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> capabilities;  // (key, value)

  // The checks: recomputed over the file and compared with the stored values.
  std::uint16_t computed_crc = 0;
  std::uint32_t computed_uid4 = 0;
  bool crc_ok = false;
  bool uid_checksum_ok = false;
};

// Parses a whole file. Returns false with a short `reason` ("record 3: data
// of language 0 ends past the end of the file") when the file is not an
// EPOC Release 6 SIS file or is cut or inconsistent; a wrong CRC or UID
// checksum alone is not a failure, see `crc_ok` and `uid_checksum_ok`.
bool ReadSis(const Bytes& file, SisContents* out, std::string* reason);

// No limit on the memory the layout may take.
constexpr std::uint64_t kSisNoLimit = ~std::uint64_t{0};

// Like ReadSis, but leaves every blob's `stored` and `data` empty: nothing
// is inflated or copied. Fails ("the package lines take more than N bytes to
// list") when the records, names and strings would need more than
// `max_layout_bytes` of memory; without a limit they are bounded by a small
// multiple of the file's size.
bool ReadSisLayout(const Bytes& file, SisContents* out, std::string* reason,
                   std::uint64_t max_layout_bytes = kSisNoLimit);

// One blob of a file read by ReadSisLayout: its content, inflated (unless
// the file is stored uncompressed) and length-checked. Refuses before
// reading anything a blob whose recorded size passes `max_bytes`; the
// output grows as zlib produces it. The reason is bare ("inflates to 12
// bytes, not 14").
bool ReadSisBlob(const Bytes& file, const SisContents& sis, const SisBlob& blob,
                 std::uint64_t max_bytes, Bytes* data, std::string* reason);

// Checks that a blob inflates to exactly its recorded size, keeping nothing:
// memory stays a few kilobytes whatever the blob's size.
bool CheckSisBlob(const Bytes& file, const SisContents& sis, const SisBlob& blob,
                  std::string* reason);

// CheckSisBlob for every blob of every record, each stored block once
// however many records share it, refusing as ReadSis does a file whose
// blocks claim more than its size could inflate to. Fails with the reason
// ReadSis would give ("record 3: data of language 0: ...").
bool CheckSisData(const Bytes& file, const SisContents& sis, std::string* reason);

// A readable listing of everything ReadSis found, for `dumpsis`.
std::string FormatSisListing(const SisContents& sis);

// A file name for extracting `blob` of record `index`: the destination's
// last path element (or the source's, for text shown at install), prefixed
// with the record number and, for language-dependent records, the language
// code; never a path.
std::string ExtractName(const SisContents& sis, std::size_t index, std::size_t blob);

}  // namespace sz
