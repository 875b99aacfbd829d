// The work-folder lock between processes: a second taker is refused while
// the first holds it, and a holder that was killed blocks nobody.
#include <gtest/gtest.h>

#include <signal.h>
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
    const char taken = lock.TryAcquire(dir.path(), ".lock", "save", nullptr) ? 'y' : 'n';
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
  EXPECT_FALSE(lock.TryAcquire(dir.path(), ".lock", "save", &err));
  EXPECT_EQ(err.code, ErrorCode::kBusy);
  EXPECT_EQ(err.message, "Couldn't save '" + dir.path() + "': another run holds it");

  // Killed: no chance to release, and the lock file stays behind.
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_TRUE(test::Exists(dir / ".lock"));
  EXPECT_TRUE(lock.TryAcquire(dir.path(), ".lock", "save", &err)) << err.message;
  // A second taker in this process is refused as well; release removes the file.
  FolderLock second;
  EXPECT_FALSE(second.TryAcquire(dir.path(), ".lock", "save", &err));
  lock.Release();
  EXPECT_FALSE(test::Exists(dir / ".lock"));
  EXPECT_TRUE(second.TryAcquire(dir.path(), ".lock", "save", &err)) << err.message;
}

}  // namespace
}  // namespace sz
