// The package-script language: what each statement turns into, and the
// values the writer derives from it.
#include "tests/makesis/sis_test_util.h"

namespace sz::sistest {
namespace {

const std::string kHeader = "&EN\n#{\"T\"},(0x1020666A),1,0,0\n";

Package Parse(const std::string& script) {
  Package pkg;
  PkgDiagnostic diag;
  const std::u16string text = FromUtf8(script);
  EXPECT_TRUE(ParsePackageScript(text, &pkg, &diag)) << FormatPkgDiagnostic("t.pkg", text, diag);
  return pkg;
}

// Gives every file line `size` bytes per source, as the loader would.
void FakeData(Package* pkg, std::size_t size) {
  for (PkgLine& l : pkg->lines) {
    if (l.kind != PkgLineKind::kFile && l.kind != PkgLineKind::kLanguageFile) continue;
    l.data.assign(l.sources.size(), Bytes(size, 'x'));
    l.stored_source = l.sources.back();
    l.component_space.assign(l.sources.size(), 1000);
  }
}

TEST(PkgParser, FileLines) {
  struct Case {
    const char* line;
    SisFileType type;
    std::uint32_t details;
    const char16_t* destination;
    const char* mime;
  };
  const Case cases[] = {
      {"\"a\"-\"!:\\x\"", kFileStandard, 0, u"!:\\x", ""},
      {"\"a\" - \"c:\\x\" , FF", kFileStandard, 0, u"c:\\x", ""},
      {"\"a\"-\"\",FT,TC", kFileText, kTextContinue, u"", ""},
      {"\"a\"-\"c:\\shown\",FT,TS", kFileText, kTextSkip, u"", ""},  // a button drops the destination
      {"\"a\"-\"\",FT", kFileText, 0, u"c:\\", ""},                  // without one it stays, as c:\ .
      {"\"a\"-\"x\",filetext,textexit", kFileText, kTextExit, u"", ""},
      {"\"a\"-\"system\\apps\\x.mbm\"", kFileStandard, 0, u"c:\\system\\apps\\x.mbm", ""},
      {"\"a\"-\"c:x\"", kFileStandard, 0, u"c:\\c:x", ""},
      {"\"a\"-\"c:\\x\",FR", kFileRun, kRunInstall, u"c:\\x", ""},
      {"\"a\"-\"c:\\x\",FR,RI,RW", kFileRun, kRunInstall | kRunWaitEnd, u"c:\\x", ""},
      {"\"a\"-\"c:\\x\",fr,rr,rw", kFileRun, kRunRemove | kRunWaitEnd, u"c:\\x", ""},
      {"\"a\"-\"c:\\x\",FILERUN,RUNBOTH,RUNWAITEND", kFileRun, kRunBoth | kRunWaitEnd, u"c:\\x", ""},
      {"\"a\"-\"c:\\x\",FR,RI,RS", kFileRun, kRunSendEnd, u"c:\\x", ""},
      {"\"a\"-\"c:\\x\",FM,\"image/x-epoc-mbm\",RW", kFileMime, kRunWaitEnd, u"c:\\x", "image/x-epoc-mbm"},
      {"\"\"-\"c:\\x\",FN", kFileNull, 0, u"c:\\x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Package pkg = Parse(kHeader + c.line + "\n");
    ASSERT_EQ(pkg.lines.size(), 1u);
    const PkgLine& l = pkg.lines[0];
    EXPECT_EQ(l.kind, PkgLineKind::kFile);
    EXPECT_EQ(l.file_type, c.type);
    EXPECT_EQ(l.details, c.details);
    EXPECT_EQ(l.destination, c.destination);
    EXPECT_EQ(l.mime, c.mime);
  }
}

TEST(PkgParser, HeaderLanguagesAndStrings) {
  Package pkg = Parse("&en,FR,sf,1000\n#{\"A\",\"B\",\"C\",\"D\"},(0xFFFFFFFF),65535,12,4000000000,"
                      "type=sy,SH,NC,IU\n");
  EXPECT_EQ(pkg.languages, (std::vector<std::uint16_t>{1, 2, 11, 1000}));
  EXPECT_EQ(pkg.uid, 0xFFFFFFFFu);
  EXPECT_EQ(pkg.major, 65535);
  EXPECT_EQ(pkg.minor, 12);
  EXPECT_EQ(pkg.variant, 4000000000u);
  EXPECT_EQ(pkg.type, kSisTypeSystem);
  EXPECT_EQ(pkg.options, kSisOptUnicode | kSisOptShutdownApps | kSisOptNoCompress);

  // No '&' line means English; character codes join onto strings.
  pkg = Parse("#{\"abc\"<169>\"def\"<0x20AC>},(+12),1,0,0\n\"caf\"<233>-\"c:\\x\"\n");
  EXPECT_EQ(pkg.languages, std::vector<std::uint16_t>{1});
  EXPECT_EQ(pkg.names[0], u"abc\u00A9def\u20AC");
  EXPECT_EQ(pkg.uid, 12u);
  EXPECT_EQ(pkg.lines.at(0).sources[0], u"caf\u00E9");

  // A statement may span lines; comments run to the end of their line.
  pkg = Parse("; top\r\n#{\"T\"},(0x1),1,0,0 ; trailing\r\"a\"\r\n-\r\n\"c:\\x\"; after\r\n"
              ";\"b\"-\"c:\\y\"\r\n");
  ASSERT_EQ(pkg.lines.size(), 1u);
  EXPECT_EQ(pkg.lines[0].sources[0], u"a");

  // SC needs a dependency on the package itself.
  pkg = Parse("#{\"T\"},(0x1020666A),1,0,0,TYPE=SC\n(0x1020666A),1,0,0,{\"Main\"}\n");
  EXPECT_EQ(pkg.type, kSisTypeConfig);
}

// A string is any run of quoted parts and character codes, whichever comes
// first, wherever the script takes a string.
TEST(PkgParser, StringsOfQuotedPartsAndCodes) {
  struct Case {
    const char* written;
    const char16_t* text;
  };
  const Case cases[] = {
      {"<169>\"Demo\"", u"\u00A9Demo"},
      {"\"A\"<10>\"B\"", u"A\nB"},
      {"<169>", u"\u00A9"},
      {"<0xA9><0x20AC>\"x\"<65>", u"\u00A9\u20ACxA"},
      {"<0x1F600>", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string w = c.written;
    const Package pkg = Parse("&EN,FR\n#{" + w + "," + w + "},(0x10203040),1,0,0\n" +
                              "(0x5),1,0,0,{" + w + "," + w + "}\n" +
                              w + "-" + w + "\n" +
                              "{" + w + " " + w + "}-" + w + "\n" +
                              "!({" + w + "," + w + "})\n" +
                              "IF exists(" + w + ") AND " + w + "=" + w + "\nENDIF\n");
    EXPECT_EQ(pkg.names, (std::vector<std::u16string>{c.text, c.text}));
    EXPECT_EQ(pkg.requisites.at(0).names[1], c.text);
    const PkgLine& file = pkg.lines.at(0);
    EXPECT_EQ(file.sources.at(0), c.text);
    EXPECT_EQ(file.destination, u"c:\\" + std::u16string(c.text));
    EXPECT_EQ(pkg.lines.at(1).sources, (std::vector<std::u16string>{c.text, c.text}));
    EXPECT_EQ(pkg.lines.at(1).destination, c.text);
    EXPECT_EQ(pkg.lines.at(2).options.at(0).at(1), c.text);
    const PkgExpr& cond = pkg.lines.at(3).condition;
    EXPECT_EQ(cond.args.at(0).args.at(0).text, c.text);
    EXPECT_EQ(cond.args.at(1).args.at(1).text, c.text);
  }
  // A '<' that is not a whole code stays a comparison.
  const Package pkg = Parse(kHeader + "IF Language<2\n\"a\"-\"c:\\x\"\nELSEIF Language<0x10 OR "
                                      "option1<>0\nENDIF\n");
  EXPECT_EQ(pkg.lines.at(0).condition.type, kExprLess);
  EXPECT_EQ(pkg.lines.at(1).sources.at(0), u"a");
  EXPECT_EQ(pkg.lines.at(2).condition.args.at(0).type, kExprLess);
  EXPECT_EQ(pkg.lines.at(2).condition.args.at(1).type, kExprNotEqual);
}

TEST(PkgParser, LanguageBlocksComponentsOptionsCapabilities) {
  const Package pkg = Parse(
      "&EN,FR\n#{\"E\",\"F\"},(0x1),1,0,0\n"
      "{\"en.txt\" \"fr.txt\"}-\"anything\",FT,TC\n"   // stored as written
      "{@\"en.sis\" @\"fr.SIS\"},(0x2)\n"
      "@\"both.sis\",(0x3)\n"
      "!({\"One\",\"Un\"},{\"Two\",\"Deux\"})\n"
      "+(1=2,3=-1)\n");
  ASSERT_EQ(pkg.lines.size(), 4u);
  EXPECT_EQ(pkg.lines[0].kind, PkgLineKind::kLanguageFile);
  EXPECT_EQ(pkg.lines[0].sources, (std::vector<std::u16string>{u"en.txt", u"fr.txt"}));
  EXPECT_EQ(pkg.lines[0].destination, u"anything");
  EXPECT_EQ(pkg.lines[1].file_type, kFileComponent);
  EXPECT_EQ(pkg.lines[1].details, 2u);
  EXPECT_EQ(pkg.lines[1].destination, u"");
  EXPECT_EQ(pkg.lines[2].kind, PkgLineKind::kFile);
  EXPECT_EQ(pkg.lines[2].details, 3u);
  EXPECT_EQ(pkg.lines[3].options,
            (std::vector<std::vector<std::u16string>>{{u"One", u"Un"}, {u"Two", u"Deux"}}));
  ASSERT_EQ(pkg.capabilities.size(), 2u);
  EXPECT_EQ(pkg.capabilities[1].value, 0xFFFFFFFFu);
}

// A condition's bytes: prefix order, 12-byte primitives with a zero tail,
// and its strings in the string block.
TEST(PkgParser, ConditionEncoding) {
  Package pkg = Parse(kHeader + "IF exists(\"c:\\\\x.txt\")\n\"\"-\"c:\\n\",FN\nENDIF\n");
  Bytes sis;
  std::string why;
  ASSERT_TRUE(EncodeSis(pkg, &sis, &why)) << why;
  LeReader r(sis.data(), sis.size());
  r.Seek(0x66 + 4 + 48);  // records: ENDIF, the FN file, then the IF
  const std::uint32_t expect[] = {kRecIf, 16, kExprExists, kExprString, 18};
  for (std::uint32_t v : expect) EXPECT_EQ(r.U32(), v);
  const std::uint32_t ptr = r.U32();
  EXPECT_TRUE(Bytes(sis.begin() + ptr, sis.begin() + ptr + 18) == Utf16LeBytes(u"c:\\\\x.txt"));

  pkg = Parse(kHeader + "IF (Manufacturer=0x101F6F88 AND NOT exists(\"c:\\a\")) OR option2 OR "
                        "appcap(1, 2) <> devcap(-3)\nELSEIF Language>=2\nELSE\nENDIF\n");
  ASSERT_TRUE(EncodeSis(pkg, &sis, &why)) << why;
  SisContents read;
  ASSERT_TRUE(ReadSis(sis, &read, &why)) << why;
  ASSERT_EQ(read.records.size(), 4u);
  EXPECT_EQ(read.records[2].condition, "(Language >= 2)");
  EXPECT_EQ(read.records[3].condition,
            "((((Manufacturer = 270495624) AND NOT (exists(\"c:\\a\"))) OR option2) OR "
            "(appcap(1, 2) <> devcap(4294967293)))");
  // Chains and nesting are bounded, so no walk over a condition goes deep.
  auto chain = [](int n, const char* op) {
    std::string c = "option1";
    for (int i = 0; i < n; ++i) c += std::string(" ") + op + " option1";
    return c;
  };
  EXPECT_EQ(Parse(kHeader + "IF " + chain(60, "AND") + "\nENDIF\n").lines.size(), 2u);
  for (const std::string& deep : {chain(70, "AND"), chain(70, "OR"), std::string(70, '(') + "option1",
                                  std::string("NOT ") + chain(70, "AND NOT")}) {
    Package p;
    PkgDiagnostic diag;
    EXPECT_FALSE(ParsePackageScript(FromUtf8(kHeader + "IF " + deep + "\nENDIF\n"), &p, &diag));
    EXPECT_EQ(diag.errors, std::vector<std::string>{"condition nested more than 64 levels deep"}) << deep;
  }

  // The unused half of a number primitive is written as zeros.
  const Bytes needle = {kExprNumber, 0, 0, 0, 0x88, 0x6F, 0x1F, 0x10};
  const auto at = std::search(sis.begin(), sis.end(), needle.begin(), needle.end());
  ASSERT_NE(at, sis.end());
  EXPECT_TRUE(Bytes(at + 8, at + 12) == Bytes(4, 0));
}

// Maximum installed space: uncompressed sizes of what gets installed, only
// the largest branch of each IF, nested too.
TEST(PkgParser, MaxInstalledSpace) {
  Package pkg = Parse(
      "&EN,FR\n#{\"E\",\"F\"},(0x1),1,0,0\n"
      "\"a\"-\"c:\\a\"\n"                    // 10
      "\"a\"-\"c:\\a\",FR,RI\n"              // 10: run files count
      "\"a\"-\"\",FT,TC\n"                   // shown, not installed
      "\"\"-\"c:\\n\",FN\n"
      "\"a\"-\"c:\\m\",FM,\"x/y\"\n"
      "{\"a\" \"b\"}-\"c:\\l\"\n"            // 20: both languages
      "@\"c.sis\",(0x5)\n"                    // 1000: what the component declares
      "IF option1\n\"a\"-\"c:\\1\"\n"        // branch of 10 ...
      "ELSEIF option2\n\"a\"-\"c:\\2\"\n\"a\"-\"c:\\3\"\n"  // ... of 20 and, nested, 30
      "  IF option3\n\"a\"-\"c:\\4\"\n\"a\"-\"c:\\5\"\n\"a\"-\"c:\\6\"\nENDIF\n"
      "ELSE\nENDIF\n");
  FakeData(&pkg, 10);
  EXPECT_EQ(MaxInstalledSpace(pkg), 10u + 10 + 20 + 1000 + 50);
}

TEST(PkgParser, InstallDrive) {
  struct Case {
    std::string lines;
    char16_t drive;
  };
  const Case cases[] = {
      {"", 0},
      {"\"a\"-\"\",FT,TC\n", 0},                             // empty destinations don't vote
      {"\"a\"-\"!:\\x\"\n\"a\"-\"!:\\y\"\n", u'!'},
      {"\"a\"-\"c:\\x\"\n\"a\"-\"\",FT,TC\n", u'c'},             // kept as written
      {"\"a\"-\"e:\\x\"\n\"a\"-\"c:\\x\"\n", u'!'},             // disagreement
      {"\"a\"-\"x\"\n", u'c'},                                  // c:\ put in front
      {"@\"c.sis\",(0x5)\n\"a\"-\"E:\\x\"\n", u'E'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const Package pkg = Parse(kHeader + c.lines);
    EXPECT_EQ(InstallDrive(pkg), c.drive);
  }
}

}  // namespace
}  // namespace sz::sistest
