// What AtomicFile keeps of POSIX files: the error of a write refused by the
// system, symlinks and permission bits.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "os/file_util.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::vector<std::string> Listing(const TempFolder& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The write fails only when the data reaches the disk: a file-size limit
// below the data's size but above what a stdio buffer holds back. The error
// must be the one of the call that failed, with its code.
TEST(WriteFileAtomic, ReportsTheErrorOfTheFailingWrite) {
  TempFolder dir;
  const std::string path = dir / "out.bin";
  test::WriteText(path, "old");
  const Bytes data(3000, 0x5A);

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 1024;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);  // the write returns EFBIG instead
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  errno = ENOENT;  // an unrelated earlier error must not leak into the message
  Error err;
  const bool ok = WriteFileAtomic(path, data, &err);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(err.message, "Couldn't write '" + path + "': " + std::strerror(EFBIG));
  EXPECT_EQ(err.code, ErrorCode::kNoSpace);
  EXPECT_EQ(test::ReadText(path), "old");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});
}

TEST(WriteFileAtomic, ReplacesWhatASymlinkPointsTo) {
  TempFolder dir;
  test::WriteText(dir / "real.txt", "old");
  fs::create_symlink("real.txt", dir / "link.txt");  // relative, as links usually are
  fs::create_symlink(dir / "new.txt", dir / "dangling.txt");
  Error err;
  ASSERT_TRUE(WriteFileAtomic(dir / "link.txt", Bytes{'n', 'e', 'w'}, &err)) << err.message;
  ASSERT_TRUE(WriteFileAtomic(dir / "dangling.txt", Bytes{'x'}, &err)) << err.message;

  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(test::ReadText(dir / "real.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(test::ReadText(dir / "new.txt"), "x");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"dangling.txt", "link.txt", "new.txt", "real.txt"}));
}

TEST(WriteFileAtomic, KeepsPermissions) {
  TempFolder dir;
  test::WriteText(dir / "kept", "old");
  ASSERT_EQ(chmod((dir / "kept").c_str(), 0640), 0);
  Error err;
  ASSERT_TRUE(WriteFileAtomic(dir / "kept", Bytes{1}, &err)) << err.message;
  ASSERT_TRUE(WriteFileAtomic(dir / "fresh", Bytes{1}, &err)) << err.message;

  const mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat((dir / "kept").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(stat((dir / "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);  // not mkstemp's private 0600
}

}  // namespace
}  // namespace sz
