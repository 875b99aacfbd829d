// makesis refuses what no package script is before holding it in memory: a
// script that is not a regular file or is far too large, and a script naming
// more files than a package holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "tests/support/test_kit.h"
#include "tools/makesis/commands.h"

namespace sz {
namespace {

TEST(MakesisLimits, HugeOrEndlessInputIsRefusedBeforeItIsRead) {
  test::TempFolder dir;
  test::WriteText(dir / "big.pkg", std::string(5 << 20, ' '));
  test::WriteText(dir / "a.txt", "a");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.pkg");
  std::string many = "&EN\n#{\"x\"},(0x10000001),1,0,0\n";
  for (int i = 0; i < 5000; ++i) many += "\"a.txt\"-\"c:\\a" + std::to_string(i) + ".txt\"\n";
  test::WriteText(dir / "many.pkg", many);
  struct Case {
    std::string script;
    std::string error;
  };
  const Case cases[] = {
      {dir / "zero.pkg", "error: Couldn't read '" + dir / "zero.pkg" + "': not a regular file"},
      {dir / "big.pkg", "error: Couldn't read '" + dir / "big.pkg" + "': file is too large"},
      {dir / "many.pkg", "more than 4096 files in one package"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(RunMakesis({c.script, dir / "out.sis"}, out), 1) << c.script;
    EXPECT_NE(out.str().find(c.error), std::string::npos) << out.str();
    EXPECT_FALSE(test::Exists(dir / "out.sis"));
  }
}

// A device or a FIFO named as a file to install is there but is no file:
// said so, not "file not found", and never read (a FIFO would wait for ever).
TEST(MakesisLimits, SpecialFilesNamedInAScriptAreNotRegularFiles) {
  test::TempFolder dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& source : {std::string("/dev/zero"), dir / "fifo"}) {
    SCOPED_TRACE(source);
    test::WriteText(dir / "x.pkg", "&EN\n#{\"x\"},(0x10000001),1,0,0\n\"" + source + "\"-\"c:\\a.dat\"\n");
    std::ostringstream out;
    EXPECT_EQ(RunMakesis({dir / "x.pkg", dir / "out.sis"}, out), 1);
    EXPECT_NE(out.str().find("x.pkg(3) : error: Couldn't read '" + source + "': not a regular file\n"),
              std::string::npos)
        << out.str();
    EXPECT_FALSE(test::Exists(dir / "out.sis"));
  }
}

}  // namespace
}  // namespace sz
