// skinwright-cli on Windows, given names that mix '\' and '/' (as
// "%USERPROFILE%/themes" does): the paths it prints and the files it joins to
// a folder are written in '\' alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

// `path` with every '/' made '\'.
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// `path` with every '\' made '/'.
std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

TEST(CliSeparatorsTest, PathsAreShownWithBackslashesWhateverWasTyped) {
  test::TempFolder dir;
  // A TempFolder is "C:\...\Temp\<name>/": both kinds already.
  const std::string mixed = dir.path(), shown = Backslashed(dir.path());
  ASSERT_NE(mixed.find('\\'), std::string::npos) << mixed;
  const std::string work = mixed + "work";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    std::string out;       // all of stdout
    std::string in_error;  // a line stderr holds, or ""
  } cases[] = {
      {"work folder", {"--quiet", "--work-folder", work}, kCliOk,
       shown + "work\\skinwright.sis\n", ""},
      {"work folder in '/' with a trailing '\\'",
       {"--quiet", "--work-folder", Slashed(mixed) + "slashed\\"}, kCliOk,
       shown + "slashed\\skinwright.sis\n", ""},
      {"output", {"--quiet", "--work-folder", work, "--output", mixed + "mine.sis"},
       kCliOk, shown + "mine.sis\n", ""},
      {"preview", {"--work-folder", work, "--preview", mixed + "preview.bmp"}, kCliOk,
       shown + "work\\skinwright.sis\n", "Saving the preview '" + shown + "preview.bmp'"},
      {"picture", {"--quiet", "--work-folder", work, "--palette", "1=" + mixed + "no/such.bmp"},
       kCliUnreadablePicture, "",
       "Couldn't read '" + shown + "no\\such.bmp': No such file or directory"},
      {"theme", {"--quiet", "--work-folder", work, "--from", mixed + "no/such.sis"},
       kCliUnreadablePicture, "",
       "Couldn't read '" + shown + "no\\such.sis': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ToolRun run = test::RunTool(test::BuiltProgram("skinwright-cli"), c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, c.out) << run.err;
    if (!c.in_error.empty()) {
      EXPECT_NE(("\n" + run.err).find("\n" + c.in_error + "\n"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace sz
