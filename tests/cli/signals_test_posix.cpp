// skinwright-cli stopped while a converter runs: by SIGINT, SIGTERM or
// SIGHUP it stops the converter, removes its working files, releases the
// work folder and exits 128 + the signal; killed outright, it takes the
// converter with it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_kit.h"

extern char** environ;

namespace sz {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program folder like the run folder, with `tool` replaced by a stand-in
// that leaves a half-made temporary of its output (as a converter killed
// while writing does), writes its pid into `pid_file` and then waits, in
// the same process, for a minute.
void MakeProgramFolder(const std::string& program, const std::string& tool,
                       const std::string& leftover, const std::string& pid_file) {
  fs::create_directories(program);
  for (const auto& entry : fs::directory_iterator(SZ_RUN_DIR))
    if (entry.is_regular_file())
      test::CopyProgram(entry.path().string(), program + "/" + entry.path().filename().string());
  const std::string stand_in = program + "/" + tool;
  fs::remove(stand_in);
  test::WriteText(stand_in, "#!/bin/sh\necho half > " + leftover + "\necho $$ > '" + pid_file +
                                ".new' && mv '" + pid_file + ".new' '" + pid_file +
                                "'\nexec sleep 60\n");
  ASSERT_EQ(::chmod(stand_in.c_str(), 0755), 0);
}

// Starts `program` with `args`, its output into files in `folder`.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::string& folder) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = folder + "out.txt", err = folder + "err.txt";
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return started == 0 ? pid : -1;
}

// Waits up to `limit` for `done`, looking every 10 ms.
template <typename F>
bool Within(std::chrono::seconds limit, F done) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The pid the stand-in wrote, once it is running; 0 when it never ran.
pid_t ConverterPid(const std::string& pid_file) {
  if (!Within(std::chrono::seconds(60), [&] { return fs::exists(pid_file); })) return 0;
  return static_cast<pid_t>(std::stol(test::ReadText(pid_file)));
}


// The child's exit code, -1 when it did not exit normally within a minute
// (then it is killed).
int ExitCode(pid_t pid) {
  int status = 0;
  pid_t waited = 0;
  Within(std::chrono::seconds(60), [&] { return (waited = ::waitpid(pid, &status, WNOHANG)) != 0; });
  if (waited == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliSignals, StopSignalStopsTheConverterRemovesTheWorkingFilesAndReleasesTheFolder) {
  struct Case {
    int signal;
    int exit_code;
    const char* tool;      // the converter that is running when the signal comes
    const char* leftover;  // what it leaves half-made
  };
  const Case cases[] = {
      {SIGINT, 130, "bmconv", "EidPic.mbm.tmpAbc123"},
      {SIGTERM, 143, "makesis", "skinwright.sis.tmpXyz789"},
      {SIGHUP, 129, "bmconv", "EidPic.mbm.tmpAbc123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " during " + c.tool);
    test::TempFolder scratch;
    const std::string program = scratch / "program", work = scratch / "work/";
    const std::string pid_file = scratch / "converter.pid";
    MakeProgramFolder(program, c.tool, c.leftover, pid_file);
    fs::create_directories(work);
    test::WriteText(work + "skinwright.sis", "the earlier theme");
    for (const char* companion : {"stowfix.dat", "unstow.dat"})
      fs::copy_file(program + "/" + companion, work + companion);

    const pid_t cli = Start(program + "/skinwright-cli", {"--work-folder", work}, scratch.path());
    ASSERT_GT(cli, 0);
    const pid_t converter = ConverterPid(pid_file);
    ASSERT_GT(converter, 0) << test::ReadText(scratch / "err.txt");
    ASSERT_EQ(::kill(cli, c.signal), 0);

    EXPECT_EQ(ExitCode(cli), c.exit_code) << test::ReadText(scratch / "err.txt");
    EXPECT_TRUE(test::ProcessEnds(converter, std::chrono::seconds(10)));
    EXPECT_EQ(Names(work), (std::vector<std::string>{"skinwright.sis", "stowfix.dat", "unstow.dat"}));
    EXPECT_EQ(test::ReadText(work + "skinwright.sis"), "the earlier theme");
    EXPECT_NE(test::ReadText(scratch / "err.txt").find("Save SIS was stopped before it was finished"),
              std::string::npos)
        << test::ReadText(scratch / "err.txt");
    EXPECT_EQ(test::ReadText(scratch / "out.txt"), "");
    if (!test::ProcessEnds(converter, std::chrono::milliseconds(0))) ::kill(converter, SIGKILL);
  }
}

TEST(CliSignals, ConverterDiesWithTheProgramKilledOutright) {
  test::TempFolder scratch;
  const std::string program = scratch / "program", work = scratch / "work/";
  const std::string pid_file = scratch / "converter.pid";
  MakeProgramFolder(program, "makesis", "skinwright.sis.tmpXyz789", pid_file);

  const pid_t cli = Start(program + "/skinwright-cli", {"--work-folder", work}, scratch.path());
  ASSERT_GT(cli, 0);
  const pid_t converter = ConverterPid(pid_file);
  ASSERT_GT(converter, 0) << test::ReadText(scratch / "err.txt");
  ASSERT_EQ(::kill(cli, SIGKILL), 0);
  ExitCode(cli);

  EXPECT_TRUE(test::ProcessEnds(converter, std::chrono::seconds(10)))
      << "the converter outlived the program";
  if (!test::ProcessEnds(converter, std::chrono::milliseconds(0))) ::kill(converter, SIGKILL);
}

}  // namespace
}  // namespace sz
