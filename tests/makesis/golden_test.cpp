// Golden tests against installation files made by the SDK's makesis 2.0
// (tests/data/sis). That tool stores its temporary file names as source
// names; with those names put back, our writer must give the same bytes, and
// makesis itself must differ only in the names and what follows from them.
#include "tests/makesis/sis_test_util.h"

namespace sz::sistest {
namespace {

// One script in the test data and the reference file it is compared with. The pkg name must end in
// a four-character extension, because the field-by-field test cuts off its last four characters to
// work out the output name.
struct GoldenCase {
  const char* folder;
  const char* pkg;
  const char* sis;
};
// The first two rows share one reference: skinwright_cr.pkg has to compile to the same package as
// skinwright.pkg. A new row is picked up by both tests that loop over this table.
const GoldenCase kGolden[] = {
    {"src", "skinwright.pkg", "skinwright.sis"},
    {"src", "skinwright_cr.pkg", "skinwright.sis"},
    {"nocompress", "skinwright_nc.pkg", "skinwright_nc.sis"},
    {"multilang", "ml.pkg", "ml.sis"},
    {"misc", "misc.pkg", "misc.sis"},
};

// Uses EXPECT because a gtest ASSERT can't return from a function that yields a value. After a
// failed read the caller therefore carries on with whatever ReadSis left in the result, so check
// sizes before indexing into it.
SisContents MustRead(const Bytes& file) {
  SisContents sis;
  std::string why;
  EXPECT_TRUE(ReadSis(file, &sis, &why)) << why;
  return sis;
}

// With the reference's source names, every byte is the reference's: layout,
// pointers, derived header values, zlib streams and CRC.
TEST(MakesisGolden, ByteExactWithTheSdkSourceNames) {
  for (const GoldenCase& c : kGolden) {
    SCOPED_TRACE(c.pkg);
    const Bytes reference = ReadBytes(DataDir() / c.folder / c.sis);
    const SisContents ref = MustRead(reference);
    Package pkg = LoadScript(DataDir() / c.folder / c.pkg);
    ASSERT_EQ(pkg.lines.size(), ref.records.size());
    for (std::size_t j = 0; j < ref.records.size(); ++j)  // records are stored last line first
      pkg.lines[pkg.lines.size() - 1 - j].stored_source = FromUtf8(ref.records[j].source);
    Bytes ours;
    std::string why;
    ASSERT_TRUE(EncodeSis(pkg, &ours, &why)) << why;
    EXPECT_TRUE(ours == reference) << FirstDifference(ours, reference);
  }
}

// makesis as the export runs it: field by field equal to the reference, the
// compressed data byte for byte, the source names as written in the script.
TEST(MakesisGolden, OutputMatchesReferenceFieldByField) {
  for (const GoldenCase& c : kGolden) {
    SCOPED_TRACE(c.pkg);
    // The tool writes its output beside the script, so it runs on a copy and leaves the shared
    // test data untouched.
    TempDir dir;
    CopyData(c.folder, dir.path());
    // Swaps the extension: "ml.pkg" has six characters, the first two are kept, and the result is
    // "ml.sis".
    const std::string out_name = std::string(c.pkg, std::strlen(c.pkg) - 4) + ".sis";
    // The copied folder can already hold the reference under this very name, as with ml.sis.
    // Without the removal, a run that wrote nothing could pass by comparing the reference with
    // itself. For skinwright_cr.sis there is nothing to remove, which fs::remove accepts.
    fs::remove(dir.path() / out_name);
    const ToolRun run = Makesis(dir.path(), {c.pkg});
    ASSERT_EQ(run.rc, 0) << run.out;
    EXPECT_EQ(run.out, "Processing " + std::string(c.pkg) + "...\nCreated " + out_name + "\n");
    const SisContents a = MustRead(ReadBytes(dir.path() / out_name));
    const SisContents b = MustRead(ReadBytes(DataDir() / c.folder / c.sis));
    // The CRC is checked for consistency within our file and not compared with the reference,
    // since the differing source names change the bytes it covers.
    EXPECT_TRUE(a.crc_ok && a.uid_checksum_ok);
    EXPECT_EQ(std::tie(a.uid1, a.uid2, a.uid3, a.uid4, a.install_language, a.install_files,
                       a.install_drive, a.installer_version, a.options, a.type, a.major, a.minor,
                       a.variant, a.installed_space, a.max_installed_space),
              std::tie(b.uid1, b.uid2, b.uid3, b.uid4, b.install_language, b.install_files,
                       b.install_drive, b.installer_version, b.options, b.type, b.major, b.minor,
                       b.variant, b.installed_space, b.max_installed_space));
    // Block pointers up to the string block do not depend on the names.
    EXPECT_EQ(std::tie(a.languages_ptr, a.records_ptr, a.requisites_ptr, a.certificates_ptr,
                       a.names_ptr, a.signature_ptr, a.capabilities_ptr),
              std::tie(b.languages_ptr, b.records_ptr, b.requisites_ptr, b.certificates_ptr,
                       b.names_ptr, b.signature_ptr, b.capabilities_ptr));
    EXPECT_EQ(a.languages, b.languages);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.capabilities, b.capabilities);
    // Equal sizes are required before the loop, which indexes both lists with the same i.
    ASSERT_EQ(a.requisites.size(), b.requisites.size());
    for (std::size_t i = 0; i < a.requisites.size(); ++i) {
      EXPECT_EQ(std::tie(a.requisites[i].uid, a.requisites[i].major, a.requisites[i].minor,
                         a.requisites[i].variant, a.requisites[i].names),
                std::tie(b.requisites[i].uid, b.requisites[i].major, b.requisites[i].minor,
                         b.requisites[i].variant, b.requisites[i].names));
    }
    // Loaded for its source names alone: the reference holds other names, so the expected ones
    // have to come from the script.
    const Package pkg = LoadScript(DataDir() / c.folder / c.pkg);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (std::size_t i = 0; i < a.records.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      const SisRecord& x = a.records[i];
      const SisRecord& y = b.records[i];
      EXPECT_EQ(std::tie(x.type, x.file_type, x.details, x.destination, x.mime, x.options, x.condition),
                std::tie(y.type, y.file_type, y.details, y.destination, y.mime, y.options, y.condition));
      const PkgLine& line = pkg.lines[pkg.lines.size() - 1 - i];
      // An FN line stores an empty source name. A line with one source per language stores the
      // last of them, so {"en.txt" "fr.txt"} would give fr.txt.
      EXPECT_EQ(x.source, line.file_type == kFileNull ? "" : ToUtf8(line.sources.back()));
      ASSERT_EQ(x.blobs.size(), y.blobs.size());
      for (std::size_t k = 0; k < x.blobs.size(); ++k) {
        EXPECT_EQ(x.blobs[k].stored_length, y.blobs[k].stored_length);
        EXPECT_EQ(x.blobs[k].original_length, y.blobs[k].original_length);
        // Comparing the stored bytes as well as the unpacked ones catches a change in compression
        // settings, which would still unpack to the same data.
        EXPECT_TRUE(x.blobs[k].stored == y.blobs[k].stored) << "code block " << k << " differs";
        EXPECT_TRUE(x.blobs[k].data == y.blobs[k].data);
      }
    }
  }
}

// The reader on the reference files: checks hold, offsets as annotated, and
// every file comes out as it went in (text as UTF-16LE).
TEST(MakesisGolden, ReaderExtractsEveryReferenceFile) {
  const SisContents s = MustRead(ReadBytes(DataDir() / "src/skinwright.sis"));
  EXPECT_EQ(s.crc, 0xC6C2);
  EXPECT_EQ(s.uid4, 0x0F779E8Au);
  EXPECT_TRUE(s.crc_ok && s.uid_checksum_ok);
  EXPECT_EQ(s.install_drive, u'!');
  EXPECT_EQ(s.max_installed_space, 1363u);
  EXPECT_EQ(s.names, std::vector<std::string>{"Skinwright"});
  ASSERT_EQ(s.requisites.size(), 1u);
  EXPECT_EQ(s.requisites[0].uid, 0x101F9071u);
  EXPECT_EQ(s.requisites[0].names, std::vector<std::string>{"Series60ProductID"});
  // One row per record in file order, which is the reverse of script order. The blobs lie end to
  // end, so each pointer is the previous one plus its stored length: 0x436 + 18 = 0x448, then
  // 0x448 + 19 = 0x45B. Wallpaper1.mbm is stored twice, once for each destination. Compression can
  // make a tiny file grow, as with the 10 bytes that take 18.
  struct Expect {
    std::uint32_t file_type, details, pointer, stored, original;
    const char* input;  // in tests/data/sis/src
    const char* dest;
  };
  const Expect expect[] = {
      {kFileRun, 0x201, 0x436, 18, 10, "unstow.dat", "!:\\system\\apps\\skinwright\\unstow.exe"},
      {kFileRun, 0x200, 0x448, 19, 11, "stowfix.dat", "!:\\system\\apps\\skinwright\\stowfix.exe"},
      {kFileStandard, 0, 0x45B, 411, 580, "Wallpaper1.mbm", "!:\\system\\apps\\skinwright\\Wallpaper1.mbm"},
      {kFileStandard, 0, 0x5F6, 411, 580, "Wallpaper1.mbm", "c:\\system\\data\\Backgroundimage.mbm"},
      {kFileStandard, 0, 0x791, 59, 182, "EidPic.mbm", "!:\\system\\apps\\skinwright\\EidPic.mbm"},
      {kFileText, 0, 0x7CC, 81, 96, "warning.txt", ""},
  };
  ASSERT_EQ(s.records.size(), std::size(expect));
  for (std::size_t i = 0; i < s.records.size(); ++i) {
    const SisRecord& r = s.records[i];
    const Expect& e = expect[i];
    SCOPED_TRACE(e.input);
    EXPECT_EQ(r.type, kRecFile);
    EXPECT_EQ(std::tie(r.file_type, r.details, r.destination),
              std::tie(e.file_type, e.details, e.dest));
    ASSERT_EQ(r.blobs.size(), 1u);
    EXPECT_EQ(std::tie(r.blobs[0].pointer, r.blobs[0].stored_length, r.blobs[0].original_length),
              std::tie(e.pointer, e.stored, e.original));
    Bytes input = ReadBytes(DataDir() / "src" / e.input);
    // Text is converted before it is packed, so the original length of 96 for warning.txt counts
    // UTF-16 bytes and not the bytes of the input file.
    if (r.file_type == kFileText) input = Utf16LeBytes(FromUtf8(std::string(input.begin(), input.end())));
    EXPECT_TRUE(r.blobs[0].data == input);
  }

  // Two languages, stored FR first; the text files as UTF-16LE.
  const SisContents ml = MustRead(ReadBytes(DataDir() / "multilang/ml.sis"));
  EXPECT_TRUE(ml.crc_ok && ml.uid_checksum_ok);
  // This order governs the per-language lists checked below: index 0 is French and index 1 English
  // in the names, the requisite names and the blobs of a language file.
  EXPECT_EQ(ml.languages, (std::vector<std::uint16_t>{2, 1}));
  EXPECT_EQ(ml.names, (std::vector<std::string>{"Skin FR", "Skin EN"}));
  EXPECT_EQ(ml.requisites.at(0).names, (std::vector<std::string>{"S60 FR", "S60 EN"}));
  const SisRecord& text = ml.records.at(1);
  EXPECT_EQ(text.type, kRecLanguageFile);
  ASSERT_EQ(text.blobs.size(), 2u);
  EXPECT_TRUE(text.blobs[0].data == Utf16LeBytes(u"Texte fran\u00E7ais\r\n"));
  const Bytes warning = ReadBytes(DataDir() / "multilang/warning.txt");
  EXPECT_TRUE(text.blobs[1].data == Utf16LeBytes(FromUtf8(std::string(warning.begin(), warning.end()))));

  // The rest: readable, checks hold, every blob inflates to its length.
  for (const char* f : {"nocompress/skinwright_nc.sis", "misc/misc.sis"}) {
    SCOPED_TRACE(f);
    const SisContents x = MustRead(ReadBytes(DataDir() / f));
    EXPECT_TRUE(x.crc_ok && x.uid_checksum_ok);
    // Holds for the uncompressed package too, where the unpacked data must still match the
    // declared original length.
    for (const SisRecord& r : x.records)
      for (const SisBlob& b : r.blobs) EXPECT_EQ(b.data.size(), b.original_length);
  }
  const SisContents misc = MustRead(ReadBytes(DataDir() / "misc/misc.sis"));
  EXPECT_EQ(misc.install_drive, u'c');
  EXPECT_EQ(misc.max_installed_space, 0u);
  EXPECT_EQ(misc.records.at(2).mime, "image/x-epoc-mbm");
}

// Line ends, byte-order marks, UTF-16 in either order, spacing and keyword
// case make no difference to the output.
TEST(MakesisGolden, ScriptSpellingsGiveIdenticalFiles) {
  TempDir dir;
  CopyData("src", dir.path());
  const Bytes crlf = ReadBytes(dir.path() / "skinwright.pkg");
  const std::string text(crlf.begin(), crlf.end());
  // The search resumes after the inserted text. Otherwise replacing "," with " , " would find the
  // new comma again and never end. An empty search string would not end either.
  auto replace_all = [](std::string s, const std::string& from, const std::string& to) {
    for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
      s.replace(p, from.size(), to);
    return s;
  };
  // Writes the byte-order mark, then each UTF-16 unit in the chosen order: '&' (0x0026) becomes 00
  // 26 in big-endian and 26 00 in little-endian.
  auto utf16 = [](const std::string& s, bool big_endian) {
    Bytes b = {big_endian ? std::uint8_t{0xFE} : std::uint8_t{0xFF},
               big_endian ? std::uint8_t{0xFF} : std::uint8_t{0xFE}};
    for (char16_t u : FromUtf8(s)) {
      const std::uint8_t hi = static_cast<std::uint8_t>(u >> 8), lo = static_cast<std::uint8_t>(u);
      b.push_back(big_endian ? hi : lo);
      b.push_back(big_endian ? lo : hi);
    }
    return b;
  };
  const std::string lf = replace_all(text, "\r\n", "\n");
  // The replacements are purely textual and reach inside quoted strings as well. The spacing
  // variant thus relies on the script having no comma within a string, as an added space there
  // would change the output.
  const std::vector<std::pair<const char*, Bytes>> variants = {
      {"lf", Bytes(lf.begin(), lf.end())},
      {"cr", ReadBytes(dir.path() / "skinwright_cr.pkg")},
      {"utf8 bom", [&] { Bytes b = {0xEF, 0xBB, 0xBF}; b.insert(b.end(), crlf.begin(), crlf.end()); return b; }()},
      {"utf16le", utf16(text, false)},
      {"utf16be", utf16(text, true)},
      {"spacing", [&] { std::string s = replace_all(replace_all(text, "\"-\"", "\"   -   \""), ",", " , ");
                        return Bytes(s.begin(), s.end()); }()},
      {"lower case", [&] { std::string s = replace_all(replace_all(replace_all(text, "&EN", "&en"), "FT,TC", "ft,tc"),
                                                       "FR,RI,RW", "fr,ri,rw");
                           return Bytes(s.begin(), s.end()); }()},
  };
  Bytes expected, got;
  std::string why;
  // The expected bytes come from our own writer, not from the reference, so source names play no
  // part here: the variants spell the same ones.
  ASSERT_TRUE(EncodeSis(LoadScript(dir.path() / "skinwright.pkg"), &expected, &why));
  for (const auto& [name, bytes] : variants) {
    SCOPED_TRACE(name);
    // Each variant overwrites the same file next to the copied inputs, so source names relative to
    // the script's folder still lead to the same files.
    WriteBytes(dir.path() / "variant.pkg", bytes);
    // The buffer is reused from one variant to the next, so the comparison also needs EncodeSis to
    // replace its contents and not append to them.
    ASSERT_TRUE(EncodeSis(LoadScript(dir.path() / "variant.pkg"), &got, &why));
    EXPECT_TRUE(got == expected) << FirstDifference(got, expected);
  }
}

}  // namespace
}  // namespace sz::sistest
