// A stop request (os/stop.h) while a program runs: RunProcess stops it with
// everything it started, unless the run must go to its end; Save SIS then
// leaves no working file and no lock behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "export/export.h"
#include "os/process.h"
#include "os/stop.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


// A shell script that starts a grandchild, writes both pids into
// "started" (in its working folder) and waits for the grandchild.
constexpr const char* kScript =
    "#!/bin/sh\nsleep 60 & echo $$ $! > started.new && mv started.new started\nwait\n";

// Stands for the window: asks for a stop once the program has written
// "started", as a click on the close box would while Save SIS runs.
struct StopOnceStarted {
  std::string marker;
  int calls = 0;
  void operator()() {
    ++calls;
    if (fs::exists(marker)) RequestStop();
  }
};

TEST(ProcessStop, StopRequestEndsTheProgramAndWhatItStartedUnlessTheRunMustFinish) {
  struct Case {
    bool stoppable;
    bool stopped;  // expected
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.stoppable ? "stoppable" : "not stoppable");
    test::TempFolder work;
    // The run that must finish goes on a while after the stop request.
    test::WriteText(work / "tool", c.stoppable ? kScript
                                               : "#!/bin/sh\n: > started\nsleep 0.3\nexit 3\n");
    ASSERT_EQ(::chmod((work / "tool").c_str(), 0755), 0);
    ClearStopRequest();
    StopOnceStarted stop{work / "started"};
    ProcessRequest request;
    request.command_line = "tool";
    request.working_folder = work.path();
    request.program_folder = work.path();
    request.capture_output = true;
    request.time_limit = 60s;
    request.stoppable = c.stoppable;
    request.while_waiting = std::ref(stop);
    const ProcessResult result = RunProcess(request);
    ASSERT_TRUE(result.started) << result.failure;
    EXPECT_EQ(result.stopped, c.stopped);
    EXPECT_FALSE(result.timed_out);
    if (c.stopped) {
      EXPECT_EQ(result.signal, SIGKILL);
      EXPECT_GT(stop.calls, 0);
      std::istringstream pids(test::ReadText(work / "started"));
      pid_t child = 0, grandchild = 0;
      pids >> child >> grandchild;
      EXPECT_TRUE(test::ProcessEnds(child, 0ms));
      // The whole group went, the grandchild too.
      EXPECT_TRUE(test::ProcessEnds(grandchild, 1s));
    } else {
      EXPECT_EQ(result.exit_code, 3);
    }
  }
  ClearStopRequest();
}

TEST(ProcessStop, SaveSisStoppedDuringAConverterLeavesNoWorkingFileAndNoLock) {
  test::TempFolder programs;
  test::TempFolder work;
  const std::string started = programs / "started";
  // bmconv stand-in: a half-made temporary of its output, then a long wait.
  test::WriteText(programs / "bmconv", "#!/bin/sh\necho half > EidPic.mbm.tmpAbc123\n: > '" +
                                           started + "'\nexec sleep 60\n");
  ASSERT_EQ(::chmod((programs / "bmconv").c_str(), 0755), 0);
  test::WriteText(work / "skinwright.sis", "the earlier theme");
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  ClearStopRequest();
  StopOnceStarted stop{started};
  ExportSetup setup;
  setup.program_folder = programs.path();
  setup.while_waiting = std::ref(stop);
  TextOptions options;
  const ExportResult result = SaveSis(*theme, options, setup);
  ClearStopRequest();

  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.failed_step, ExportStep::kConvertIdlePictures);
  EXPECT_EQ(result.message, "Couldn't build '" + work / "skinwright.sis" +
                                "': Save SIS was stopped before it was finished");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(work.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"skinwright.sis"});
  EXPECT_EQ(test::ReadText(work / "skinwright.sis"), "the earlier theme");
}

}  // namespace
}  // namespace sz
