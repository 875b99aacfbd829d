// dumpsis -x names the files it unpacks after the package: a link that
// already stands under such a name in the folder is replaced, never written
// through, so the package cannot reach a file outside the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "tests/makesis/sis_test_util.h"
#include "tests/support/test_kit.h"
#include "tools/makesis/commands.h"

namespace sz {
namespace {

TEST(DumpsisTool, ExtractingReplacesLinksStandingUnderTheNames) {
  test::TempFolder dir, outside;
  sistest::CopyData("src", dir.path());
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  test::WriteText(outside / "victim", "kept");
  // One link to a file that exists, one to a file that does not.
  ASSERT_EQ(::symlink((outside / "victim").c_str(), (dir / "out/000.unstow.exe").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "created").c_str(), (dir / "out/004.EidPic.mbm").c_str()), 0);

  std::ostringstream out;
  ASSERT_EQ(RunDumpsis({"-x", dir / "out", dir / "skinwright.sis"}, out), 0) << out.str();

  EXPECT_EQ(test::ReadText(outside / "victim"), "kept");
  EXPECT_FALSE(test::Exists(outside / "created"));
  struct Extracted {
    const char* name;
    const char* input;
  };
  for (const Extracted& f : {Extracted{"000.unstow.exe", "unstow.dat"},
                             Extracted{"004.EidPic.mbm", "EidPic.mbm"}}) {
    struct stat st;
    ASSERT_EQ(::lstat((dir / "out/" + f.name).c_str(), &st), 0) << f.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f.name << " is still a link";
    EXPECT_TRUE(test::ReadBytes(dir / "out/" + f.name) == test::ReadBytes(dir / f.input))
        << f.name;
  }
}

}  // namespace
}  // namespace sz
