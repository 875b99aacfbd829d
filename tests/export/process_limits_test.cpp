// The spawner's time limit: a program that runs past it is stopped together
// with what it started, and the result says so.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "os/process.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using namespace std::chrono_literals;
using test::Helper;
using test::Spawn;

TEST(RunProcess, TimeLimitStopsTheProgramAndWhatItStarted) {
  test::TempFolder work;
  // The helper starts a second one through the shell, which writes its
  // process id and then waits far past the limit; both hold the output
  // pipe. The limit leaves the grandchild ample time to say who it is.
  ProcessResult run = Spawn(Helper() + " tree announce grandchild 30000",
                            {.folder = work.path(), .time_limit = 2s});
  ASSERT_TRUE(run.started) << run.failure;
  EXPECT_TRUE(run.timed_out);
  EXPECT_NE(run.exit_code, 0);
  const std::string pid = test::ReadText(work / "grandchild");
  ASSERT_FALSE(pid.empty()) << "the grandchild never started";
  // Stopped with its parent, it is gone within moments; had it survived, it
  // would still be waiting when the poll gives up.
  EXPECT_TRUE(test::ProcessEnds(std::stol(pid), 10s)) << "process " << pid << " outlived the limit";

  // Within the limit nothing changes.
  ProcessResult quick = Spawn(Helper() + " sleep 10 done", {.folder = work.path(), .time_limit = 60s});
  ASSERT_TRUE(quick.started) << quick.failure;
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.exit_code, 0);
  EXPECT_TRUE(test::Exists(work / "done"));
}

}  // namespace
}  // namespace sz
