// FIFOs, devices and folders where a file is expected: reading one is
// refused at once (a FIFO's open() would wait for a writer for ever, a
// device's reads may never end), and saving never replaces one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "os/file_util.h"
#include "pictures/picture_file.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Ends the test program instead of hanging the run when a read blocks.
class HangGuard {
 public:
  HangGuard() { ::alarm(30); }
  ~HangGuard() { ::alarm(0); }
};

TEST(SpecialFiles, ReadsRefuseAnythingButARegularFileAtOnce) {
  TempFolder dir;
  const std::string fifo = dir / "x.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.bmp");
  fs::create_symlink(fifo, dir / "link.bmp");
  HangGuard guard;
  for (const std::string& path : {fifo, dir / "link.bmp", std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    Error err;
    Bytes data;
    EXPECT_FALSE(ReadWholeFile(path, &data, &err));
    EXPECT_EQ(err.message, "Couldn't read '" + path + "': not a regular file");
    EXPECT_EQ(err.code, ErrorCode::kBadData);
    err = {};
    EXPECT_FALSE(PictureFile::Open(path, &err));
    EXPECT_EQ(err.message, "Couldn't read '" + path + "': not a regular file");
  }
  Error err;
  Bytes data;
  EXPECT_FALSE(ReadWholeFile(dir / "folder.bmp", &data, &err));
  EXPECT_EQ(err.message, "Couldn't read '" + dir / "folder.bmp" + "': not a regular file");
  EXPECT_FALSE(PictureFile::Open(dir / "folder.bmp", &err));
}

// Also through a symlink: the link is followed to what would be replaced.
TEST(SpecialFiles, SavingOverAFifoIsRefusedAndLeavesIt) {
  TempFolder dir;
  const std::string fifo = dir / "null";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir / "link.bmp");
  HangGuard guard;
  for (const std::string& path : {fifo, dir / "link.bmp"}) {
    Error err;
    EXPECT_FALSE(WriteFileAtomic(path, Bytes{1, 2, 3}, &err, "save"));
    EXPECT_EQ(err.message, "Couldn't save '" + path + "': not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.bmp", "null"})) << "no temporary is left";
}

}  // namespace
}  // namespace sz
