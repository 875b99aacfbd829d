// The spawner's time limit: a program that runs past it is stopped together
// with what it started, and the result says so.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "os/process.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using namespace std::chrono_literals;

std::string Helper() { return std::string("\"") + SZ_TEST_HELPER + "\""; }

ProcessResult Spawn(const std::string& line, const std::string& folder,
                    std::chrono::milliseconds limit) {
  ProcessRequest request;
  request.command_line = line;
  request.working_folder = folder;
  request.capture_output = true;
  request.time_limit = limit;
  return RunProcess(request);
}

TEST(RunProcess, TimeLimitStopsTheProgramAndWhatItStarted) {
  test::TempFolder work;
  // The helper starts a second one through the shell, which sleeps and then
  // leaves a mark; both hold the output pipe.
  ProcessResult run = Spawn(Helper() + " tree sleep 1500 mark", work.path(), 300ms);
  ASSERT_TRUE(run.started) << run.failure;
  EXPECT_TRUE(run.timed_out);
  EXPECT_NE(run.exit_code, 0);
  // Had the sleeper survived, its mark would be there by now.
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(test::Exists(work / "mark"));

  // Within the limit nothing changes.
  ProcessResult quick = Spawn(Helper() + " sleep 10 done", work.path(), 60s);
  ASSERT_TRUE(quick.started) << quick.failure;
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.exit_code, 0);
  EXPECT_TRUE(test::Exists(work / "done"));
}

}  // namespace
}  // namespace sz
