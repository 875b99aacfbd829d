// Every fault makesis reports: the exact text (the SDK's wording, then the
// offending line and a caret), exit code 1, and no output file touched.
#include <algorithm>

#include "tests/makesis/sis_test_util.h"

namespace sz::sistest {
namespace {

// Closes the expected output of the command-line faults and of -h, and is compared byte for byte.
// A change to the tool's help wording has to be made here as well.
const char kUsage[] =
    "Usage: makesis [-h] [-v] [-d directory] file.pkg [output.sis]\n"
    "  -h            show this help\n"
    "  -v            list every file as it is read\n"
    "  -d directory  look in this folder too for the files the script names\n"
    "Without an output name the file is written beside the script as <name>.sis.\n";
// Comes before argument errors and before the help, but not before a normal run: the none.pkg case
// below expects its output to start with the "Processing" line.
const char kBanner[] =
    "makesis: builds installation files (.sis) for Series 60 phones (EPOC Release 6),\n"
    "compatible with the SDK's makesis 2.0\n";
const std::string kHeader = "&EN\r\n#{\"T\"},(0x1020666A),1,0,0\r\n";

// One faulty script and the report it must give. The name serves only to label a failure.
struct Case {
  const char* name;
  std::string script;    // written as x.pkg
  std::string expected;  // everything after "Processing x.pkg...\n"
};

// Builds the table at run time because some entries need generated text: the language list, very
// long lines and strings, and numbers on both sides of a limit. An expected report is the message
// lines, the offending line without its line end, then a caret line with one blank for each column
// before the fault. In "missing bracket", #{"T"}, is 7 characters long, so 7 spaces put the caret
// under the 0 of 0x1.
std::vector<Case> ScriptCases() {
  // Follows the report of a malformed condition only. An unknown variable name inside a condition
  // is reported without it.
  const std::string usage_of_conditions =
      "Conditions are written as:\n"
      "  <condition> AND <condition>, <condition> OR <condition>, NOT <condition>, (<condition>)\n"
      "  <term> = <term> (also <>, >, <, >=, <=)\n"
      "  exists(\"<file>\"), devcap(<number>), appcap(<number>, <number>)\n"
      "where a term is a number, a \"string\", option<N>, Language, RemoteInstall or a\n"
      "device attribute such as Manufacturer, Model or MachineUid.\n";
  // A token of the wrong kind gives two messages, "Expected ... read ..." and then "unexpected
  // text", with the caret at that token. A fault of the line as a whole, such as a missing file or
  // an unmatched IF, puts the caret at column 0. A tab before the fault is repeated in the caret
  // line, so the caret lines up at any tab width. The NUL script is built with an explicit length
  // of 3, since a plain C string would end at its first byte.
  std::vector<Case> cases = {
      {"missing source file", kHeader + "\"missing.mbm\"-\"c:\\x.mbm\"\r\n",
       "x.pkg(3) : error: file not found\n\"missing.mbm\"-\"c:\\x.mbm\"\n^\n"},
      {"missing dash", kHeader + "\"a.txt\" \"c:\\x\"\r\n",
       "x.pkg(3) : error: Expected - read quoted string\nx.pkg(3) : error: unexpected text\n"
       "\"a.txt\" \"c:\\x\"\n        ^\n"},
      {"missing bracket", "&EN\r\n#{\"T\"},0x1,1,0,0\r\n",
       "x.pkg(2) : error: Expected ( read number\nx.pkg(2) : error: unexpected text\n"
       "#{\"T\"},0x1,1,0,0\n       ^\n"},
      {"script ends early", kHeader + "\"a.txt\"-",
       "x.pkg(3) : error: Expected quoted string read end of file\nx.pkg(3) : error: unexpected text\n"
       "\"a.txt\"-\n        ^\n"},
      {"unknown option", kHeader + "\"a.txt\"-\"c:\\x\",FX\r\n",
       "x.pkg(3) : error: invalid option\n\"a.txt\"-\"c:\\x\",FX\n               ^\n"},
      {"option after FF", kHeader + "\"a.txt\"-\"c:\\x\",FF,RW\r\n",
       "x.pkg(3) : error: invalid option\n\"a.txt\"-\"c:\\x\",FF,RW\n                  ^\n"},
      {"RR without RW", kHeader + "\"a.txt\"-\"c:\\x\",FR,RR\r\n",
       "x.pkg(3) : error: RW/RUNWAITEND option required with RR/RUNREMOVE or RB/RUNBOTH options\n"
       "\"a.txt\"-\"c:\\x\",FR,RR\n^\n"},
      {"file before header", "&EN\r\n\"a.txt\"-\"c:\\x\"\r\n",
       "x.pkg(2) : error: the installation header has not been defined\n\"a.txt\"-\"c:\\x\"\n^\n"},
      {"no header at all", "&EN\r\n",
       "x.pkg(1) : error: the installation header has not been defined\n&EN\n   ^\n"},
      {"second header", kHeader + "#{\"U\"},(0x1),1,0,0\r\n",
       "x.pkg(3) : error: installation header already found\n#{\"U\"},(0x1),1,0,0\n^\n"},
      {"languages after header", kHeader + "&FR\r\n",
       "x.pkg(3) : error: the languages have already been defined\n&FR\n^\n"},
      {"languages twice", "&EN\r\n&FR\r\n",
       "x.pkg(2) : error: the languages have already been defined\n&FR\n^\n"},
      {"unknown language", "&EN,XY\r\n",
       "x.pkg(1) : error: unknown language specified\n&EN,XY\n    ^\nAvailable languages: " +
           LanguageCodeList() + "\n"},
      {"unterminated string", kHeader + "\"a.txt\"-\"c:\\x\r\n\"b\"-\"c\"\r\n",
       "x.pkg(3) : error: invalid string\n\"a.txt\"-\"c:\\x\n        ^\n"},
      {"platform dependency of later SDKs", kHeader + "[0x101F6F88],0,0,0,{\"Series60v0.9\"}\r\n",
       "unknown token '[' (5b)\nx.pkg(3) : error: unknown line\n"
       "[0x101F6F88],0,0,0,{\"Series60v0.9\"}\n^\n"},
      {"destination starting with a colon", kHeader + "\"a.txt\"-\":\\x\"\r\n",
       "x.pkg(3) : error: Bad destination path for file.\n\"a.txt\"-\":\\x\"\n        ^\n"},
      {"number too large", "#{\"T\"},(99999999999999999999),1,0,0\r\n",
       "x.pkg(1) : error: number out of range\n#{\"T\"},(99999999999999999999),1,0,0\n        ^\n"},
      {"UID above 32 bits", "#{\"T\"},(0x1FFFFFFFF),1,0,0\r\n",
       "x.pkg(1) : error: number out of range\n#{\"T\"},(0x1FFFFFFFF),1,0,0\n        ^\n"},
      {"version above 16 bits", "#{\"T\"},(0x1),1,70000,0\r\n",
       "x.pkg(1) : error: number out of range\n#{\"T\"},(0x1),1,70000,0\n               ^\n"},
      {"upper-case 0X", "#{\"T\"},(0X1020666A),1,0,0\r\n",
       "x.pkg(1) : error: unexpected text\n#{\"T\"},(0X1020666A),1,0,0\n         ^\n"},
      {"bad condition", kHeader + "IF exists(Model)\r\nENDIF\r\n",
       "x.pkg(3) : error: incorrect condition format\nIF exists(Model)\n          ^\n" +
           usage_of_conditions},
      {"unknown variable name", kHeader + "IF Model=1 OR\r\n   PowerBatteryStatus=3\r\nENDIF\r\n",
       "x.pkg(4) : error: unknown variable name\n   PowerBatteryStatus=3\n   ^\n"},
      {"IF without ENDIF", kHeader + "IF exists(\"c:\\x\")\r\n",
       "x.pkg(3) : error: IF without a matching ENDIF\nIF exists(\"c:\\x\")\n^\n"},
      {"ENDIF without IF", kHeader + "ENDIF\r\n",
       "x.pkg(3) : error: ENDIF without a matching IF\nENDIF\n^\n"},
      {"dependency inside IF", kHeader + "IF option1\r\n(0x1),0,0,0,{\"A\"}\r\nENDIF\r\n",
       "x.pkg(4) : error: a dependency cannot be inside an IF block\n(0x1),0,0,0,{\"A\"}\n^\n"},
      {"signature", kHeader + "*\"key.key\",\"cert.cer\"\r\n",
       "x.pkg(3) : error: digital signatures not supported in this version of makesis\n"
       "*\"key.key\",\"cert.cer\"\n^\n"},
      {"distributable flag", "#{\"T\"},(0x1),1,0,0,ID\r\n",
       "x.pkg(1) : error: invalid option\n#{\"T\"},(0x1),1,0,0,ID\n                   ^\n"},
      {"configuration without its main package", "#{\"T\"},(0x1),1,0,0,TYPE=SC\r\n",
       "x.pkg(1) : error: missing main component dependency\n#{\"T\"},(0x1),1,0,0,TYPE=SC\n^\n"},
      {"one name for two languages", "&EN,FR\r\n#{\"T\"},(0x1),1,0,0\r\n",
       "x.pkg(2) : error: the number of names does not match the number of languages (2)\n"
       "#{\"T\"},(0x1),1,0,0\n ^\n"},
      {"character code of the C1 range", "#{\"T\"<0x85>},(0x1),1,0,0\r\n",
       "x.pkg(1) : error: invalid UNICODE character value\n#{\"T\"<0x85>},(0x1),1,0,0\n     ^\n"},
      {"string too long", "#{\"" + std::string(255, 'n') + "\"},(0x1),1,0,0\r\n",
       "x.pkg(1) : error: string longer than 254 characters\n#{\"" + std::string(255, 'n') +
           "\"},(0x1),1,0,0\n  ^\n"},
      // Line numbers count CR, LF and CRLF alike, and a comment ends at a
      // lone CR too (the SDK tool ran it to the next LF, eating the rest).
      {"CR-only script", "&EN\r#{\"T\"},(0x1),1,0,0\r; a comment\r\r\"missing.mbm\"-\"c:\\x\"\r",
       "x.pkg(5) : error: file not found\n\"missing.mbm\"-\"c:\\x\"\n^\n"},
      {"tab before the fault", kHeader + "\t\"a.txt\"\t\"c:\\x\"\r\n",
       "x.pkg(3) : error: Expected - read quoted string\nx.pkg(3) : error: unexpected text\n"
       "\t\"a.txt\"\t\"c:\\x\"\n\t       \t^\n"},
      {"language listed twice", "&EN,FR,en\r\n",
       "x.pkg(1) : error: language en is listed twice\n&EN,FR,en\n       ^\n"},
      {"language number listed twice", "&2,FR\r\n",
       "x.pkg(1) : error: language FR is listed twice\n&2,FR\n   ^\n"},
      // A NUL (or other control character) in a message is written out.
      {"NUL as a line", kHeader + std::string("\0\r\n", 3),
       "unknown token '\\x00' (0)\nx.pkg(3) : error: unknown line\n?\n^\n"},
      {"control character where a dash belongs", kHeader + std::string("\"a.txt\"\x01\"c:\\x\"\r\n"),
       "x.pkg(3) : error: Expected - read \\x01\nx.pkg(3) : error: unexpected text\n"
       "\"a.txt\"?\"c:\\x\"\n       ^\n"},
  };
  // A megabyte-long line is quoted only around its fault: 400 characters
  // (200 before the column) with "..." where it was cut, the caret still
  // under the column.
  {
    // 2^20 spaces on each side, so the quoted line has to be cut at both ends.
    const std::string pad(1 << 20, ' ');
    // The same fault as in "missing dash": the second quoted string, 8 characters in, stands where
    // a dash belongs.
    const std::string fault = "\"a.txt\" \"c:\\x\"";
    const std::string line = pad + fault + pad;
    // The fault is at column 2^20 + 8 and the quote starts 200 before it, at 2^20 - 192. That
    // leaves 192 spaces of padding, the 14 characters of the fault text and 194 more spaces, 400
    // in all.
    const std::string quoted =
        "..." + std::string(192, ' ') + fault + std::string(400 - 192 - fault.size(), ' ') + "...";
    // The caret moves right by 3 for the leading "..." and by 200 for the text quoted before the
    // column.
    cases.push_back({"megabyte-long line", kHeader + line + "\r\n",
                     "x.pkg(3) : error: Expected - read quoted string\nx.pkg(3) : error: unexpected "
                     "text\n" + quoted + "\n" + std::string(3 + 200, ' ') + "^\n"});
    // With the fault at column 8 there are no 200 characters before it, so the quote starts at the
    // line's first character without leading dots. Only the end is cut, and the caret stays at 8.
    const std::string start = fault + pad;
    cases.push_back({"megabyte-long line, fault at its start", kHeader + start + "\r\n",
                     "x.pkg(3) : error: Expected - read quoted string\nx.pkg(3) : error: unexpected "
                     "text\n" + start.substr(0, 400) + "...\n" + std::string(8, ' ') + "^\n"});
  }
  // Either side of 2^64 in both bases: a number must not wrap round to a
  // small one (2^64 + 1 would be UID 1).
  for (const char* n : {"18446744073709551615", "18446744073709551616", "-18446744073709551616",
                        "0xFFFFFFFFFFFFFFFF", "0x10000000000000000", "0x10000000000000001"}) {
    const std::string header = std::string("#{\"T\"},(") + n + "),1,0,0";
    // Case keeps only the pointer to its name. That works here because n points to a string
    // literal, which outlives the loop and the returned table.
    cases.push_back({n, header + "\r\n",
                     "x.pkg(1) : error: number out of range\n" + header + "\n        ^\n"});
  }
  return cases;
}

// Runs makesis on `script` as x.pkg beside a.txt; checks exit code 1, the
// exact text, and that the folder holds exactly what it held before (so no
// x.sis and no temporary file).
void ExpectFailure(const std::string& name, const Bytes& script, const std::string& expected,
                   const std::vector<std::pair<std::string, Bytes>>& extra_files = {}) {
  // Adds the case's name to each failure below, as all cases share these checks.
  SCOPED_TRACE(name);
  TempDir dir;
  WriteBytes(dir.path() / "x.pkg", script);
  // Present for every case, so a script that names a.txt fails for its own fault and not with
  // "file not found".
  WriteText(dir.path() / "a.txt", "text\r\n");
  for (const auto& [file, bytes] : extra_files) WriteBytes(dir.path() / file, bytes);
  // Listed after all inputs are written and before the tool runs, so any difference later comes
  // from the run.
  std::vector<fs::path> before(fs::directory_iterator(dir.path()), fs::directory_iterator());
  const ToolRun run = Makesis(dir.path(), {"x.pkg"});
  EXPECT_EQ(run.rc, 1);
  EXPECT_EQ(run.out, "Processing x.pkg...\n" + expected);
  std::vector<fs::path> after(fs::directory_iterator(dir.path()), fs::directory_iterator());
  // A directory iterator gives entries in no fixed order, so both lists are sorted before they are
  // compared.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
}

TEST(MakesisErrors, ScriptFaults) {
  // The script is copied by its iterators and not as a C string, so an embedded NUL reaches the
  // file.
  for (const Case& c : ScriptCases())
    ExpectFailure(c.name, Bytes(c.script.begin(), c.script.end()), c.expected);
}

// The export's own failure: the install-wallpaper option names a wallpaper
// it never made. The message quotes the line that names it.
TEST(MakesisErrors, MissingWallpaperOfTheExportScript) {
  // The lines end in a lone CR, and the missing wallpaper is named on the sixth of them.
  const std::string script =
      "&EN\r#{\"Skinwright\"},(0x1020666A),3,0,1\r(0x101F9071), 0, 0, 0, {\"Series60ProductID\"}\r"
      "\"warning.txt\" - \"\",FT,TC\r\"EidPic.mbm\"-\"!:\\system\\apps\\skinwright\\EidPic.mbm\"\r"
      "\"Wallpaper7.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\"\r";
  ExpectFailure("wallpaper 7", Bytes(script.begin(), script.end()),
                "x.pkg(6) : error: file not found\n"
                "\"Wallpaper7.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\"\n^\n",
                {{"warning.txt", Bytes{'h', 'i'}}, {"EidPic.mbm", Bytes{1, 2, 3}}});
}

// Malformed text never hangs: the script itself, and the text an FT line shows.
TEST(MakesisErrors, MalformedEncodings) {
  // The bad byte is at offset 11: 5 bytes for the first line with its CRLF, then 6 for #{"Caf. The
  // quoted line shows it as U+FFFD, written here as the UTF-8 bytes EF BF BD.
  const std::string bad_utf8 = "&EN\r\n#{\"Caf\xE9\"},(0x1),1,0,0\r\n";
  ExpectFailure("script in Latin-1", Bytes(bad_utf8.begin(), bad_utf8.end()),
                "x.pkg(2) : error: cannot convert file to unicode\n#{\"Caf\xEF\xBF\xBD\"},(0x1),1,0,0\n"
                "      ^\ninvalid UTF-8 byte 0xE9 at offset 11. Save the script as UTF-8, or as UTF-16 "
                "with a byte-order mark.\n");
  // The mark, three letters and half of a CR make 9 bytes. The leftover byte is shown as one
  // U+FFFD, with the caret under it.
  ExpectFailure("UTF-16 with an odd length", Bytes{0xFF, 0xFE, '&', 0, 'E', 0, 'N', 0, '\r'},
                "x.pkg(1) : error: cannot convert file to unicode\n&EN\xEF\xBF\xBD\n   ^\n"
                "UTF-16 text has an odd number of bytes (9). Save the script as UTF-8, or as "
                "UTF-16 with a byte-order mark.\n");
  // In big-endian order the high surrogate D800 is at offset 4, after the mark and the '&'. The E
  // that follows is no low surrogate and is kept. The expected literal is split before that E,
  // which would otherwise be read as another digit of the \xBD escape.
  ExpectFailure("UTF-16 with an unpaired surrogate", Bytes{0xFE, 0xFF, 0, '&', 0xD8, 0x00, 0, 'E'},
                "x.pkg(1) : error: cannot convert file to unicode\n&\xEF\xBF\xBD" "E\n ^\n"
                "unpaired UTF-16 surrogate at offset 4. Save the script as UTF-8, or as UTF-16 "
                "with a byte-order mark.\n");
  // This script is itself valid, so the fault lies in bad.txt. The report names that file and
  // gives the offset within it, but quotes the script line that asked for it.
  const std::string ft = kHeader + "\"bad.txt\"-\"\",FT,TC\r\n";
  const std::string latin1 = "caf\xE9\r\n";
  ExpectFailure("FT text in Latin-1", Bytes(ft.begin(), ft.end()),
                "x.pkg(3) : error: bad.txt\nx.pkg(3) : error: cannot convert file to unicode\n"
                "\"bad.txt\"-\"\",FT,TC\n^\ninvalid UTF-8 byte 0xE9 at offset 3. Save the text as "
                "UTF-8, or as UTF-16 with a byte-order mark.\n",
                {{"bad.txt", Bytes(latin1.begin(), latin1.end())}});
  ExpectFailure("FT text in UTF-16 with an odd length", Bytes(ft.begin(), ft.end()),
                "x.pkg(3) : error: bad.txt\nx.pkg(3) : error: cannot convert file to unicode\n"
                "\"bad.txt\"-\"\",FT,TC\n^\nUTF-16 text has an odd number of bytes (5). Save the "
                "text as UTF-8, or as UTF-16 with a byte-order mark.\n",
                {{"bad.txt", Bytes{0xFF, 0xFE, 'h', 0, 'i'}}});
}

// Faults of the command line itself.
TEST(MakesisErrors, CommandLine) {
  // Here expected is the whole output, since most of these runs stop before any "Processing" line.
  struct CliCase {
    std::vector<std::string> args;
    std::string expected;
  };
  // None of the named files exists, so the argument faults must be found before any file is
  // opened: x.pkg with x.bin complains of the destination, not of a missing source. Only none.pkg
  // gets past the arguments, and its message ends in the system's own error text.
  const CliCase cases[] = {
      {{}, std::string(kBanner) + "error: wrong number of arguments\n" + kUsage},
      {{"a.pkg", "b.sis", "c"}, std::string(kBanner) + "error: wrong number of arguments\n" + kUsage},
      {{"x.txt"}, std::string(kBanner) + "error: invalid source file\n" + kUsage},
      {{"x.pkg", "x.bin"}, std::string(kBanner) + "error: invalid destination file\n" + kUsage},
      {{"-d"}, std::string(kBanner) + "error: -d needs a directory\n" + kUsage},
      {{"-q", "x.pkg"}, std::string(kBanner) + "error: unknown option -q\n" + kUsage},
      {{"-s", "x.pkg"}, std::string(kBanner) +
                            "error: option -s is not supported (stub files and signing are not made)\n" + kUsage},
      {{"none.pkg"}, "Processing none.pkg...\nerror: Couldn't read 'none.pkg': No such file or directory\n"},
  };
  for (const CliCase& c : cases) {
    TempDir dir;
    const ToolRun run = Makesis(dir.path(), c.args);
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.out, c.expected);
    // The folder started empty, so a failed command line must leave neither an output nor a
    // temporary file in it.
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
  TempDir dir;
  const ToolRun help = Makesis(dir.path(), {"-h"});
  // Asking for help is the one run here that succeeds, and it prints the same banner and usage
  // without an error line between them.
  EXPECT_EQ(help.rc, 0);
  EXPECT_EQ(help.out, std::string(kBanner) + kUsage);
}

}  // namespace
}  // namespace sz::sistest
