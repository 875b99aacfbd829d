// skinwright-cli run from a program folder it cannot write in, as an
// installed program is: the theme is made in the user's own folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

TEST(CliReadOnlyTest, DefaultWorkFolderIsTheUsersWhenTheProgramFolderIsReadOnly) {
  if (test::RanAsUnprivilegedUser()) return;
  test::TempFolder scratch;
  const std::string program = scratch / "program";
  test::MakeReadOnlyProgramFolder(program);
  test::ScopedEnvironment data_home("XDG_DATA_HOME", scratch / "data");

  const test::ToolRun run = test::RunTool(program + "/skinwright-cli", {"--wallpaper", "3"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string work = scratch / "data/skinwright-zorb/";
  EXPECT_EQ(run.out, work + "skinwright.sis\n");
  EXPECT_NE(run.err.find("Working in '" + work + "'"), std::string::npos) << run.err;
  EXPECT_GT(fs::file_size(work + "skinwright.sis"), 1000u);
  for (const char* companion : {"stowfix.dat", "unstow.dat"})
    EXPECT_EQ(test::ReadBytes(work + companion), test::ReadBytes(program + "/" + companion));
  EXPECT_FALSE(fs::exists(program + "/skinwright.sis"));
}

}  // namespace
}  // namespace sz
