// The wallpaper option is carried inside one quoted line of the package
// script: a value that could end that line is refused before anything is
// written, every other value is used as typed.
#include <gtest/gtest.h>

#include "export/text_files.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using test::Exists;
using test::TempFolder;

TEST(WallpaperOption, QuotesAndLineBreaksAreRefusedEverythingElseIsKept) {
  struct Case {
    std::string value;
    bool allowed;
  };
  const Case cases[] = {
      {"1", true},
      {"", true},
      {" 2 b\xC3\xBC", true},
      {"7\\..\\x", true},
      {"1.mbm\" - \"x\"\r\"/etc/passwd\" - \"c:\\p", false},
      {"1\r\"/etc/passwd\"-\"c:\\p\"", false},
      {"1\n\"/etc/passwd\"-\"c:\\p\"", false},
      {"\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Error err;
    EXPECT_EQ(CheckWallpaperOption(c.value, "Install wallpaper", &err), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(err.message,
                "Couldn't use 'Install wallpaper': the text holds a double quote or a line "
                "break, which no wallpaper's name has");
      EXPECT_EQ(err.code, ErrorCode::kBadData);
    }

    // The package script is never written with such a value.
    TempFolder work;
    TextOptions options;
    options.wallpaper_text = c.value;
    EXPECT_EQ(WritePackageScript(work.path(), options, &err), c.allowed) << err.message;
    EXPECT_EQ(Exists(work / kPackageScriptFile), c.allowed);
  }
}

}  // namespace
}  // namespace sz
