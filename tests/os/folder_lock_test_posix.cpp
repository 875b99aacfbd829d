// The work-folder lock between processes: a second taker is refused while
// the first holds it, a holder that was killed blocks nobody, and a lock
// that cannot be taken says so instead of passing for one that was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/folder_lock.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

TEST(FolderLock, AnotherProcessIsRefusedUntilTheHolderDies) {
  test::TempFolder dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    FolderLock lock;
    const char taken =
        lock.TryAcquire(dir.path(), ".lock", "save", nullptr) == LockOutcome::kAcquired ? 'y'
                                                                                         : 'n';
    (void)!::write(ready[1], &taken, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char taken = 0;
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(taken, 'y');

  FolderLock lock;
  Error err;
  EXPECT_EQ(lock.TryAcquire(dir.path(), ".lock", "save", &err), LockOutcome::kContended);
  EXPECT_EQ(err.code, ErrorCode::kBusy);
  EXPECT_EQ(err.message, "Couldn't save '" + dir.path() + "': another run holds it");
  // The folder itself is locked: nothing was written in it.
  EXPECT_FALSE(test::Exists(dir / ".lock"));

  // Killed: no chance to release.
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_EQ(lock.TryAcquire(dir.path(), ".lock", "save", &err), LockOutcome::kAcquired)
      << err.message;
  // A second taker in this process is refused as well, until the first lets go.
  FolderLock second;
  EXPECT_EQ(second.TryAcquire(dir.path(), ".lock", "save", &err), LockOutcome::kContended);
  lock.Release();
  EXPECT_EQ(second.TryAcquire(dir.path(), ".lock", "save", &err), LockOutcome::kAcquired)
      << err.message;
}

// Whatever stands under the old lock file's name (a folder, a link to a
// file elsewhere, a dangling link) neither blocks the lock nor lets a second
// taker in, and is left as it was.
TEST(FolderLock, NamesPlantedInTheFolderChangeNothing) {
  test::TempFolder dir, outside;
  test::WriteText(outside / "precious", "kept");
  ASSERT_EQ(::mkdir((dir / "as_folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((outside / "precious").c_str(), (dir / "as_link").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "nothing").c_str(), (dir / "as_dangling_link").c_str()), 0);
  for (const char* name : {"as_folder", "as_link", "as_dangling_link"}) {
    SCOPED_TRACE(name);
    FolderLock first, second;
    Error err;
    EXPECT_EQ(first.TryAcquire(dir.path(), name, "save", &err), LockOutcome::kAcquired)
        << err.message;
    EXPECT_EQ(second.TryAcquire(dir.path(), name, "save", &err), LockOutcome::kContended);
  }
  EXPECT_EQ(test::ReadText(outside / "precious"), "kept");
  EXPECT_FALSE(test::Exists(outside / "nothing"));
}

// A folder the lock cannot be taken on is "unavailable", with the system's
// reason, never taken for free.
TEST(FolderLock, AFolderThatCannotBeLockedIsUnavailable) {
  if (test::RanAsUnprivilegedUser()) return;
  test::TempFolder dir;
  test::WriteText(dir / "file", "not a folder");
  // Write and search but no read: the export could save there, the lock
  // cannot open the folder.
  ASSERT_EQ(::mkdir((dir / "unreadable").c_str(), 0300), 0);
  struct Case {
    std::string folder;
    std::string reason;
    ErrorCode code;
  };
  const Case cases[] = {
      {dir / "missing/", "No such file or directory", ErrorCode::kNotFound},
      {dir / "file/", "Not a directory", ErrorCode::kNotFound},
      {dir / "unreadable/", "Permission denied", ErrorCode::kPermission},
  };
  for (const Case& c : cases) {
    FolderLock lock;
    Error err;
    EXPECT_EQ(lock.TryAcquire(c.folder, ".lock", "lock", &err), LockOutcome::kUnavailable)
        << c.folder;
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(err.message, "Couldn't lock '" + c.folder + "': " + c.reason);
    EXPECT_EQ(err.code, c.code) << c.folder;
  }
}

}  // namespace
}  // namespace sz
