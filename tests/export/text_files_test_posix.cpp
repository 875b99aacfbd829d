// The text files in a folder the user may not write to: POSIX permission
// bits (a Windows folder has no read-only bit that keeps files out).
#include <gtest/gtest.h>

#include <filesystem>

#include "export/text_files.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using test::ReadText;
using test::TempFolder;

TEST(TextFiles, ReadOnlyFolderIsAnError) {
  if (test::RanAsUnprivilegedUser()) return;
  TempFolder outer;
  TextOptions options;
  Error err;
  std::filesystem::create_directory(outer / "ro");
  test::WriteText(outer / "ro/skinwright.pkg", "earlier");
  std::filesystem::permissions(outer / "ro", std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
  EXPECT_FALSE(WritePackageScript(outer / "ro/", options, &err));
  EXPECT_NE(err.message.find("Permission denied"), std::string::npos) << err.message;
  EXPECT_EQ(err.code, ErrorCode::kPermission);
  EXPECT_EQ(ReadText(outer / "ro/skinwright.pkg"), "earlier");
}

}  // namespace
}  // namespace sz
