// Where the program works: its own folder only where the portable marker
// lies there and the folder takes a new file.
#include <filesystem>

#include <gtest/gtest.h>

#include "os/process.h"
#include "os/utf8_path.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

TEST(Portable, OnlyAFolderWithTheMarkerFileIsPortable) {
  struct Case {
    const char* name;
    void (*set_up)(const std::string& folder);
    bool portable;
  };
  const Case cases[] = {
      {"no marker (an installed program)", [](const std::string&) {}, false},
      {"the marker file",
       [](const std::string& f) { test::WriteText(f + kPortableMarker, ""); }, true},
      {"a folder under the marker's name",
       [](const std::string& f) { fs::create_directory(PathFromUtf8(f + kPortableMarker)); },
       false},
      {"a marker of another case",
       [](const std::string& f) { test::WriteText(f + "Portable.txt", ""); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    c.set_up(folder.path());
    EXPECT_EQ(WorksInProgramFolder(folder.path()), c.portable);
    // The write check leaves nothing behind.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder.path()))) {
      (void)entry;
      ++entries;
    }
    EXPECT_LE(entries, 1);
  }
  test::TempFolder scratch;
  EXPECT_FALSE(WorksInProgramFolder(scratch / "missing/"));
}

}  // namespace
}  // namespace sz
