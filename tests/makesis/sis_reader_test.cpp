// The reader on files it did not come from: a round trip through the writer
// with every kind of record, and damaged files that must fail cleanly.
#include "tests/makesis/sis_test_util.h"

namespace sz::sistest {
namespace {

// Every record kind, two languages, a dependency and capabilities.
Package KitchenSink(bool compress) {
  Package pkg;
  PkgDiagnostic diag;
  const std::u16string text = FromUtf8(
      "&EN,GE\n#{\"Name\",\"Name DE\"},(0x10205678),2,5,7,SH" + std::string(compress ? "" : ",NC") + "\n"
      "(0x101F9071),1,2,3,{\"Dep\",\"Dep DE\"}\n"
      "+(4=5,6=7)\n"
      "!({\"Opt\",\"Opt DE\"})\n"
      "\"text.txt\"-\"\",FT,TA\n"
      "IF option1 AND Language=3\n"
      "{\"en.mbm\" \"de.mbm\"}-\"!:\\system\\l.mbm\"\n"
      "ELSE\n"
      "\"a.dat\"-\"c:\\a.exe\",FR,RB,RW\n"
      "ENDIF\n"
      "\"\"-\"c:\\gone.ini\",FN\n"
      "\"b.mbm\"-\"c:\\b.mbm\",FM,\"image/x-epoc-mbm\"\n");
  EXPECT_TRUE(ParsePackageScript(text, &pkg, &diag)) << FormatPkgDiagnostic("t.pkg", text, diag);
  std::uint8_t seed = 1;
  for (PkgLine& l : pkg.lines) {
    if (l.kind != PkgLineKind::kFile && l.kind != PkgLineKind::kLanguageFile) continue;
    for (const std::u16string& s : l.sources) {
      Bytes b(100u * seed, 0);
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * seed + i / 7);
      l.data.push_back(l.file_type == kFileNull ? Bytes{} : b);
      l.stored_source = s;
      ++seed;
    }
    if (l.file_type == kFileNull) l.data.clear();
  }
  return pkg;
}

TEST(SisReader, RoundTripOfEveryRecordKind) {
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compressed" : "stored");
    const Package pkg = KitchenSink(compress);
    Bytes sis;
    std::string why;
    ASSERT_TRUE(EncodeSis(pkg, &sis, &why)) << why;
    SisContents s;
    ASSERT_TRUE(ReadSis(sis, &s, &why)) << why;
    EXPECT_TRUE(s.crc_ok && s.uid_checksum_ok);
    EXPECT_EQ(s.languages, (std::vector<std::uint16_t>{3, 1}));
    EXPECT_EQ(s.names, (std::vector<std::string>{"Name DE", "Name"}));
    EXPECT_EQ(std::tie(s.uid1, s.major, s.minor, s.variant, s.type), std::tie(pkg.uid, pkg.major, pkg.minor, pkg.variant, pkg.type));
    EXPECT_EQ(s.options, kSisOptUnicode | kSisOptShutdownApps | (compress ? 0 : kSisOptNoCompress));
    EXPECT_EQ(s.install_drive, u'!');  // "c" and "!" both appear
    EXPECT_EQ(s.capabilities, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{6, 7}, {4, 5}}));
    ASSERT_EQ(s.requisites.size(), 1u);
    EXPECT_EQ(s.requisites[0].names, (std::vector<std::string>{"Dep DE", "Dep"}));
    ASSERT_EQ(s.records.size(), pkg.lines.size());
    const SisRecordType kinds[] = {kRecFile, kRecFile, kRecEndIf, kRecFile, kRecElse,
                                   kRecLanguageFile, kRecIf, kRecFile, kRecOptions};
    for (std::size_t i = 0; i < s.records.size(); ++i) EXPECT_EQ(s.records[i].type, kinds[i]) << i;
    EXPECT_EQ(s.records[0].mime, "image/x-epoc-mbm");
    EXPECT_EQ(s.records[1].file_type, kFileNull);
    EXPECT_EQ(s.records[3].details, kRunBoth | kRunWaitEnd);
    EXPECT_EQ(s.records[6].condition, "(option1 AND (Language = 3))");
    EXPECT_EQ(s.records[8].options, (std::vector<std::vector<std::string>>{{"Opt DE", "Opt"}}));
    // Each record's data, languages reversed, as it went in.
    for (std::size_t i = 0; i < s.records.size(); ++i) {
      const PkgLine& line = pkg.lines[pkg.lines.size() - 1 - i];
      const SisRecord& r = s.records[i];
      for (std::size_t k = 0; k < r.blobs.size() && !line.data.empty(); ++k)
        EXPECT_TRUE(r.blobs[k].data == line.data[line.data.size() - 1 - k]) << i << "/" << k;
    }
    // Max space: FR (or the larger language file branch) ... plus nothing for FT/FN/FM.
    const std::uint64_t branch_if = pkg.lines[3].data[0].size() + pkg.lines[3].data[1].size();
    const std::uint64_t branch_else = pkg.lines[5].data[0].size();
    EXPECT_EQ(s.max_installed_space, std::max(branch_if, branch_else));
  }
}

// Cut at every length, and one byte changed everywhere: the reader either
// fails with a reason or reads a file whose checks disagree; it never
// crashes or reads out of bounds (run under a sanitizer to be sure).
TEST(SisReader, DamagedFilesFailCleanly) {
  Bytes sis;
  std::string why;
  ASSERT_TRUE(EncodeSis(KitchenSink(true), &sis, &why)) << why;
  SisContents s;
  for (std::size_t n = 0; n < sis.size(); ++n) {
    const Bytes cut(sis.begin(), sis.begin() + static_cast<std::ptrdiff_t>(n));
    why.clear();
    if (ReadSis(cut, &s, &why)) {
      EXPECT_FALSE(s.crc_ok) << "cut at " << n;
    } else {
      EXPECT_FALSE(why.empty()) << "cut at " << n;
    }
  }
  for (std::size_t i = 0; i < sis.size(); ++i) {
    Bytes bad = sis;
    bad[i] ^= 0x5A;
    if (ReadSis(bad, &s, &why)) {
      EXPECT_FALSE(i != 0x10 && i != 0x11 && s.crc_ok) << "change at " << i;
    }
  }
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint32_t value;
    const char* reason;
  };
  const Case cases[] = {
      {"UID2", 4, 0x12345678, "not a SIS file (UIDs 0x10205678 0x12345678 0x10000419)"},
      {"ER5", 4, kSisUid2Er5, "EPOC Release 5 SIS files (8-bit names) are not supported"},
      {"first record type", 0x68, 9, "record 0: unknown record type 9"},
      {"language count", 0x12, 0x7FFF0000, "the file names no language"},
  };
  for (const Case& c : cases) {
    Bytes bad = sis;
    for (int k = 0; k < 4; ++k) bad[c.offset + k] = static_cast<std::uint8_t>(c.value >> (8 * k));
    EXPECT_FALSE(ReadSis(bad, &s, &why)) << c.name;
    EXPECT_EQ(why, c.reason) << c.name;
  }
}

}  // namespace
}  // namespace sz::sistest
