// makesis and dumpsis as users run them: output names, where source files
// are found, what is never touched, and the built programs themselves.
#include "tests/makesis/sis_test_util.h"

namespace sz::sistest {
namespace {

const std::string kHeader = "&EN\r#{\"T\"},(0x1020666A),1,0,0\r";

SisContents ReadOrFail(const fs::path& p) {
  SisContents sis;
  std::string why;
  EXPECT_TRUE(ReadSis(ReadBytes(p), &sis, &why)) << p << ": " << why;
  return sis;
}

TEST(MakesisTool, OutputNameAndPlace) {
  TempDir dir;
  fs::create_directories(dir.path() / "sub");
  WriteText(dir.path() / "sub/a.txt", "a");
  WriteText(dir.path() / "sub/Theme.PKG", kHeader + "\"a.txt\"-\"c:\\a.txt\"\r");
  // Default: the script's path with ".sis"; files are found beside the script
  // even when the tool runs elsewhere.
  ToolRun run = Makesis(dir.path(), {"sub/Theme.PKG"});
  ASSERT_EQ(run.rc, 0) << run.out;
  EXPECT_EQ(run.out, "Processing sub/Theme.PKG...\nCreated sub/Theme.sis\n");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "sub/Theme.sis"));
  // An explicit name may end in ".SIS"; an existing file is replaced.
  WriteText(dir.path() / "out.SIS", "old");
  run = Makesis(dir.path(), {"sub/Theme.PKG", "out.SIS"});
  ASSERT_EQ(run.rc, 0) << run.out;
  EXPECT_TRUE(ReadBytes(dir.path() / "out.SIS") == ReadBytes(dir.path() / "sub/Theme.sis"));
}

// The export's script says "Wallpaper1.mbm" and the export writes
// "wallpaper1.mbm": on a case-sensitive file system the name still resolves,
// and the stored source name stays as written.
TEST(MakesisTool, SourceLookupIgnoresCaseAndUsesSearchFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "pics");
  fs::create_directories(dir.path() / "more");
  WriteText(dir.path() / "wallpaper1.mbm", "wall");
  WriteText(dir.path() / "pics/EidPic.mbm", "pic");
  WriteText(dir.path() / "more/extra.dat", "extra");
  WriteText(dir.path() / "x.pkg", kHeader +
                                      "\"Wallpaper1.mbm\"-\"c:\\w.mbm\"\r"
                                      "\"PICS\\EIDPIC.MBM\"-\"c:\\p.mbm\"\r"
                                      "\"extra.dat\"-\"c:\\e.dat\"\r");
  const ToolRun run = Makesis(dir.path(), {"-v", "-d", "more", "x.pkg"});
  ASSERT_EQ(run.rc, 0) << run.out;
  EXPECT_NE(run.out.find("Wallpaper1.mbm ("), std::string::npos) << run.out;
  const SisContents sis = ReadOrFail(dir.path() / "x.sis");
  ASSERT_EQ(sis.records.size(), 3u);
  EXPECT_EQ(sis.records[2].source, "Wallpaper1.mbm");
  EXPECT_TRUE(sis.records[2].blobs[0].data == Bytes({'w', 'a', 'l', 'l'}));
  EXPECT_EQ(sis.records[1].source, "PICS\\EIDPIC.MBM");
  EXPECT_TRUE(sis.records[1].blobs[0].data == Bytes({'p', 'i', 'c'}));
  EXPECT_TRUE(sis.records[0].blobs[0].data == Bytes({'e', 'x', 't', 'r', 'a'}));

  // Folders don't count as files; names that match nothing stay missing.
  std::string found;
  EXPECT_FALSE(FindSourceFile(dir.path().string(), u"PICS", &found));
  EXPECT_FALSE(FindSourceFile(dir.path().string(), u"pics\\nothing.mbm", &found));
  EXPECT_TRUE(FindSourceFile(dir.path().string(), u"pics/eidpic.MBM", &found));
  // The file as it is named on disk (Windows also opens it as written).
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(fs::path(found), dir.path() / "pics/EidPic.mbm", ec)) << found;
}

// Inputs are only ever read (the SDK tool deleted them under NOCOMPRESS), a
// failed build leaves the previous output as it was, and a read-only output
// is not replaced.
TEST(MakesisTool, NeverTouchesWhatItShouldNot) {
  TempDir dir;
  CopyData("nocompress", dir.path());
  std::vector<std::pair<fs::path, Bytes>> inputs;
  for (const auto& e : fs::directory_iterator(dir.path())) inputs.emplace_back(e.path(), ReadBytes(e.path()));
  fs::remove(dir.path() / "skinwright_nc.sis");
  ToolRun run = Makesis(dir.path(), {"skinwright_nc.pkg"});
  ASSERT_EQ(run.rc, 0) << run.out;
  for (const auto& [path, bytes] : inputs) {
    if (path.extension() == ".sis") continue;
    EXPECT_TRUE(fs::exists(path) && ReadBytes(path) == bytes) << path;
  }

  const Bytes good = ReadBytes(dir.path() / "skinwright_nc.sis");
  WriteText(dir.path() / "broken.pkg", kHeader + "\"gone.mbm\"-\"c:\\x\"\r");
  WriteBytes(dir.path() / "broken.sis", good);
  run = Makesis(dir.path(), {"broken.pkg"});
  EXPECT_EQ(run.rc, 1);
  EXPECT_TRUE(ReadBytes(dir.path() / "broken.sis") == good);

  fs::permissions(dir.path() / "skinwright_nc.sis", fs::perms::owner_read | fs::perms::group_read);
  WriteText(dir.path() / "skinwright_nc.pkg", kHeader);  // would build a different file
  run = Makesis(dir.path(), {"skinwright_nc.pkg"});
  EXPECT_EQ(run.rc, 1);
  EXPECT_EQ(run.out, "Processing skinwright_nc.pkg...\n"
                     "error: Couldn't write 'skinwright_nc.sis': the file is read-only\n");
  EXPECT_TRUE(ReadBytes(dir.path() / "skinwright_nc.sis") == good);
}

TEST(MakesisTool, ReadOnlyFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "locked");
  WriteText(dir.path() / "x.pkg", kHeader);
  fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  WriteText(dir.path() / "locked/probe", "");
  if (fs::exists(dir.path() / "locked/probe")) GTEST_SKIP() << "running with rights that ignore folder permissions";
  const ToolRun run = Makesis(dir.path(), {"x.pkg", "locked/x.sis"});
  EXPECT_EQ(run.rc, 1);
  EXPECT_EQ(run.out, "Processing x.pkg...\nerror: Couldn't write 'locked/x.sis': Permission denied\n");
  EXPECT_TRUE(fs::is_empty(dir.path() / "locked"));
}

// dumpsis on a reference file: lists it, extracts every file intact, and
// flags damage.
TEST(DumpsisTool, ListsExtractsAndChecks) {
  TempDir dir;
  CopyData("src", dir.path());
  std::ostringstream out;
  {
    InDir in(dir.path());
    ASSERT_EQ(RunDumpsis({"-x", "out", "skinwright.sis"}, out), 0) << out.str();
  }
  const std::string listing = out.str();
  for (const char* expected : {"UID checksum:      0x0F779E8A (ok)", "CRC:               0xC6C2 (ok)",
                               "Name (EN):         Skinwright", "Max. space:        1363 bytes",
                               "Requires:          0x101F9071 version 0.0, variant 0: \"Series60ProductID\""})
    EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
  struct Extracted {
    const char* name;
    const char* input;
  };
  const Extracted files[] = {{"000.unstow.exe", "unstow.dat"},   {"001.stowfix.exe", "stowfix.dat"},
                             {"002.Wallpaper1.mbm", "Wallpaper1.mbm"},
                             {"003.Backgroundimage.mbm", "Wallpaper1.mbm"},
                             {"004.EidPic.mbm", "EidPic.mbm"}};
  for (const Extracted& f : files)
    EXPECT_TRUE(ReadBytes(dir.path() / "out" / f.name) == ReadBytes(dir.path() / f.input)) << f.name;
  const Bytes text = ReadBytes(dir.path() / "out/005.warning.txt0");
  const Bytes ascii = ReadBytes(dir.path() / "warning.txt");
  EXPECT_TRUE(text == Utf16LeBytes(FromUtf8(std::string(ascii.begin(), ascii.end()))));

  // One flipped bit in the data: still readable, but the CRC says no.
  Bytes damaged = ReadBytes(dir.path() / "skinwright.sis");
  damaged[0x40F] ^= 0x01;  // inside a string, so the file still parses
  WriteBytes(dir.path() / "damaged.sis", damaged);
  std::ostringstream bad;
  {
    InDir in(dir.path());
    EXPECT_EQ(RunDumpsis({"damaged.sis"}, bad), 1);
  }
  EXPECT_NE(bad.str().find("CRC:               0xC6C2 (WRONG, should be 0x"), std::string::npos) << bad.str();
  EXPECT_NE(bad.str().find("error: the file is damaged: its CRC does not match its contents"),
            std::string::npos);

  WriteBytes(dir.path() / "cut.sis", Bytes(damaged.begin(), damaged.begin() + 0x300));
  std::ostringstream cut;
  {
    InDir in(dir.path());
    EXPECT_EQ(RunDumpsis({"cut.sis"}, cut), 1);
  }
  EXPECT_EQ(cut.str(), "error: Couldn't read 'cut.sis': record 0: data of language 0: ends past the end of the file\n");
}

// The built programs, as the export runs them: exit codes and files.
TEST(MakesisTool, BuiltPrograms) {
  const std::string makesis = test::BuiltProgram("makesis"), dumpsis = test::BuiltProgram("dumpsis");
  TempDir dir;
  CopyData("src", dir.path());
  fs::remove(dir.path() / "skinwright.sis");
  const std::string folder = dir.path().string();
  EXPECT_EQ(test::RunTool(makesis, {"skinwright.pkg"}, folder).exit_code, 0);
  EXPECT_TRUE(fs::exists(dir.path() / "skinwright.sis"));
  EXPECT_EQ(test::RunTool(dumpsis, {"skinwright.sis"}, folder).exit_code, 0);
  EXPECT_EQ(test::RunTool(makesis, {"missing.pkg"}, folder).exit_code, 1);
  EXPECT_EQ(test::RunTool(dumpsis, {"skinwright.pkg"}, folder).exit_code, 1);
}

}  // namespace
}  // namespace sz::sistest
