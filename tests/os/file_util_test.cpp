/*
 * Checks, in scratch folders on the real file system, that a write either replaces its target
 * whole or leaves the folder as it was. Failed writes are judged by their message and code, and
 * piecewise ones by reading the target before commit, after it and after an abandoned attempt.
 * Folder listings then show whether a temporary was left. The last test sends one non-ASCII path
 * through writing, reading, stamping and opening.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "os/byte_source.h"
#include "os/file_util.h"
#include "os/process.h"
#include "os/utf8_path.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Names in the folder, so a test can tell that no temporary stayed behind.
std::vector<std::string> Listing(const TempFolder& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(PathFromUtf8(dir.path())))
    names.push_back(Utf8FromPath(e.path().filename()));
  // Directory iteration order is unspecified, so sorting is what makes a comparison with a fixed
  // list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileAtomic, FailuresNameTheTargetAndLeaveNothing) {
  TempFolder dir;
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    std::string reason;
    ErrorCode code;
  };
  // One target lies in a folder that doesn't exist, the other is itself a folder. The first
  // expects the system's own text for ENOENT, the second a fixed reason.
  const Case cases[] = {
      {dir / "missing/out.bin", std::strerror(ENOENT), ErrorCode::kNotFound},
      {dir / "folder", "it is a folder", ErrorCode::kOther},
  };
  for (const Case& c : cases) {
    Error err;
    // The last argument is the verb of the message: "save" gives "Couldn't save '...'".
    EXPECT_FALSE(WriteFileAtomic(c.path, Bytes{1, 2}, &err, "save"));
    EXPECT_EQ(err.message, "Couldn't save '" + c.path + "': " + c.reason);
    EXPECT_EQ(err.code, c.code) << c.path;
  }
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"folder"});
}

TEST(AtomicFile, PiecesAtOffsetsAppearOnlyOnCommit) {
  TempFolder dir;
  const std::string path = dir / "pieces";
  test::WriteText(path, "before");
  {
    AtomicFile f;
    Error err;
    ASSERT_TRUE(f.Open(path, &err)) << err.message;
    // Bytes 4-5 go in before 0-3, so the append must land at 6, the furthest end so far, and not
    // at 4, where the latest write stopped.
    ASSERT_TRUE(f.WriteAt(4, "EF", 2, &err));
    ASSERT_TRUE(f.WriteAt(0, "ABCD", 4, &err));
    ASSERT_TRUE(f.Write("G", 1, &err));  // after the furthest byte
    EXPECT_EQ(test::ReadText(path), "before");
    ASSERT_TRUE(f.Commit(&err)) << err.message;
  }
  EXPECT_EQ(test::ReadText(path), "ABCDEFG");
  {
    AtomicFile dropped;
    Error err;
    ASSERT_TRUE(dropped.Open(path, &err));
    ASSERT_TRUE(dropped.Write("xyz", 3, &err));
  }  // dies uncommitted
  EXPECT_EQ(test::ReadText(path), "ABCDEFG");
  // Covers both the committed and the dropped attempt: neither may leave a second name.
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"pieces"});
}

// Paths are UTF-8 inside the program on every platform: a folder and a file
// named with spaces and letters outside any code page go through each way
// the program opens, writes and checks files.
TEST(FileUtil, NamesWithAnyLettersWork) {
  TempFolder dir;
  const std::string folder = dir / "Bilder für Ölgemälde ✓/";
  const std::string path = folder + "Sommer Ångström 夏.bmp";
  ASSERT_TRUE(fs::create_directory(PathFromUtf8(folder)));
  Error err;
  ASSERT_TRUE(WriteFileAtomic(path, Bytes{'a', 'b', 'c'}, &err)) << err.message;
  ASSERT_TRUE(WriteFileAtomic(path, Bytes{'x', 'y'}, &err)) << err.message;  // over itself
  Bytes back;
  ASSERT_TRUE(ReadWholeFile(path, &back, &err)) << err.message;
  EXPECT_EQ(back, (Bytes{'x', 'y'}));
  std::unique_ptr<ByteSource> source = OpenFileByteSource(path, &err);
  ASSERT_TRUE(source) << err.message;
  EXPECT_EQ(source->size(), 2u);
  FileStamp stamp;
  EXPECT_TRUE(StampFile(path, &stamp));
  EXPECT_EQ(stamp.size, 2u);
  EXPECT_FALSE(IsHiddenOrSystemFile(path));
  std::FILE* f = OpenFile(path, "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(PathFromUtf8(folder)))
    names.push_back(Utf8FromPath(e.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{"Sommer Ångström 夏.bmp"});
}

}  // namespace
}  // namespace sz
