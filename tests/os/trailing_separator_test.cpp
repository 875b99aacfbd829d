// A folder with its separator: a path built on it shows one kind of
// separator, so messages on Windows do not mix them.
#include <gtest/gtest.h>

#include <filesystem>

#include "os/file_util.h"

namespace sz {
namespace {

TEST(WithTrailingSeparator, AddsTheKindTheFolderUses) {
  const bool windows = std::filesystem::path::preferred_separator == '\\';
  struct Case {
    const char* folder;
    const char* want;
    const char* want_on_windows;
  };
  const Case cases[] = {
      {"", "", ""},
      {"/work/themes", "/work/themes/", "/work/themes/"},
      {"/work/themes/", "/work/themes/", "/work/themes/"},
      {"C:\\themes\\summer", "C:\\themes\\summer/", "C:\\themes\\summer\\"},
      {"C:\\themes\\", "C:\\themes\\", "C:\\themes\\"},
      {"C:", "C:/", "C:\\"},
      {"C:/themes", "C:/themes/", "C:/themes/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithTrailingSeparator(c.folder), windows ? c.want_on_windows : c.want) << c.folder;
}

}  // namespace
}  // namespace sz
