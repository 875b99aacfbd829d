// The spawner and the command runner, against our little helper program.
#include "os/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "export/runner.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using test::Helper;
using test::Spawn;
using test::TempFolder;

const std::string kHelper = SZ_TEST_HELPER;

// A program's file name as the platform spells it.
#ifdef _WIN32
const std::string kExe = ".exe";
#else
const std::string kExe = "";
#endif

TEST(SplitCommandLine, FollowsThePlatformRules) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"bmconv.exe EidPic.mbm /c24EidPic0.bmp /c24EidPic1.bmp",
       {"bmconv.exe", "EidPic.mbm", "/c24EidPic0.bmp", "/c24EidPic1.bmp"}},
      {"  makesis.exe \t skinwright.pkg  ", {"makesis.exe", "skinwright.pkg"}},
      {"\"C:\\Program Files\\sdk\\bmconv.exe\" a", {"C:\\Program Files\\sdk\\bmconv.exe", "a"}},
      // In the program word quotes only group and backslashes stay.
      {"pro\"g x\"y z", {"prog xy", "z"}},
      {"dir\\\"x y\" z", {"dir\\x y", "z"}},
      // Arguments: quotes group, 2n / 2n+1 backslashes before a quote.
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\b c", {"p", "a\\\\b", "c"}},
      {"p a\\\"b", {"p", "a\"b"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},
      {"p \"\" x", {"p", "", "x"}},
      {"p \"C:\\work folder\\\\\"", {"p", "C:\\work folder\\"}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

TEST(RunProcess, PassesArgumentsFolderAndEnvironment) {
  TempFolder work;
  ProcessResult args =
      Spawn(Helper() + " args \"a b\" c\\\"d \"\" e\\\\f /c24x.bmp", {.folder = work.path()});
  ASSERT_TRUE(args.started) << args.failure;
  EXPECT_EQ(args.exit_code, 0);
  EXPECT_EQ(args.output, "[a b]\n[c\"d]\n[]\n[e\\\\f]\n[/c24x.bmp]\n");

  ProcessResult cwd = Spawn(Helper() + " cwd", {.folder = work.path()});
  EXPECT_EQ(cwd.output, std::filesystem::path(work.path()).parent_path().string() + "\n");

  {
    test::ScopedEnvironment probe("SZ_SPAWN_PROBE", "inherited value");
    EXPECT_EQ(Spawn(Helper() + " env SZ_SPAWN_PROBE").output, "inherited value\n");
  }

  // Exit code, standard error captured, standard input empty (never ours).
  EXPECT_EQ(Spawn(Helper() + " exit 7").exit_code, 7);
  EXPECT_EQ(Spawn(Helper() + " stderr oops").output, "oops\n");
  EXPECT_EQ(Spawn(Helper() + " stdin").output, "0\n");
}

// Not captured, the child's output goes to a sink that takes it (the
// program's writes succeed) and that is not our own standard output or error.
TEST(RunProcess, OutputGoesNowhereUnlessCaptured) {
  ProcessRequest request;
  request.command_line = Helper() + " say visible";
  ProcessResult r;
  EXPECT_EQ(test::WrittenToOurStreams([&] { r = RunProcess(request); }), "");
  ASSERT_TRUE(r.started) << r.failure;
  EXPECT_EQ(r.exit_code, 0) << "the program could not write its output";
  EXPECT_EQ(r.output, "");

  // The same request captured shows both lines, so the quiet above is the
  // sink's doing and not a helper that said nothing.
  request.capture_output = true;
  EXPECT_EQ(test::WrittenToOurStreams([&] { r = RunProcess(request); }), "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "visible\nvisible\n");
}

TEST(RunProcess, MissingProgramOrFolderReturnsAtOnce) {
  TempFolder work;
  // A tool of that name elsewhere on the machine must not be found.
  TempFolder empty;
  test::ScopedEnvironment search_path("PATH", empty.path());
  auto start = std::chrono::steady_clock::now();
  ProcessResult missing = Spawn("no-such-tool-xyz.exe a b", {.folder = work.path()});
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.failure, "no such program");
  EXPECT_EQ(missing.failure_code, ErrorCode::kNotFound);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  ProcessResult no_folder = Spawn(Helper() + " cwd", {.folder = work / "missing/"});
  EXPECT_FALSE(no_folder.started);
  EXPECT_NE(no_folder.failure.find("working folder"), std::string::npos) << no_folder.failure;
  EXPECT_NE(no_folder.failure.find("No such file"), std::string::npos) << no_folder.failure;

  EXPECT_FALSE(Spawn("").started);
  EXPECT_FALSE(Spawn("\"\" x").started);
}

TEST(RunProcess, SearchesProgramFolderThenWorkFolderAndDropsExe) {
  TempFolder programs;
  TempFolder work;
  const test::SpawnOptions options{.folder = work.path(), .program_folder = programs.path()};
  // "true" in the program folder must win over the system's /usr/bin/true,
  // both as written and as "true.exe".
  test::CopyProgram(kHelper, programs / ("true" + kExe));
  EXPECT_EQ(Spawn("true exit 5", options).exit_code, 5);
  EXPECT_EQ(Spawn("true.exe exit 6", options).exit_code, 6);
  // A tool only in the work folder is found there.
  test::CopyProgram(kHelper, work / ("worktool" + kExe));
  ProcessResult local = Spawn("worktool.exe exit 3", options);
  ASSERT_TRUE(local.started) << local.failure;
  EXPECT_EQ(local.exit_code, 3);
  // A file that is there but cannot be run is not a program.
  test::WriteText(programs / ("notrun" + kExe), "data");
  EXPECT_FALSE(Spawn("notrun", options).started);
}

// The original signature: nothing returned, both texts left as they were,
// nothing said on our streams, whether the program ran or was never found.
TEST(RunHiddenAndWait, RunsInTheFolderAndKeepsItsArguments) {
  TempFolder work;
  std::string line = Helper() + " write out.txt done";
  std::string folder = work.path();
  const std::string line_before = line;
  EXPECT_EQ(test::WrittenToOurStreams([&] { RunHiddenAndWait(line, folder); }), "");
  EXPECT_EQ(test::ReadText(work / "out.txt"), "done");
  EXPECT_EQ(line, line_before);
  EXPECT_EQ(folder, work.path());

  // A missing program: it returns, reports nothing and leaves the folder
  // as it was. No tool of that name elsewhere on the machine may stand in.
  TempFolder empty;
  test::ScopedEnvironment search_path("PATH", empty.path());
  TempFolder untouched;
  std::string missing = "no-such-tool-xyz.exe write out.txt done";
  std::string missing_folder = untouched.path();
  EXPECT_EQ(test::WrittenToOurStreams([&] { RunHiddenAndWait(missing, missing_folder); }), "");
  EXPECT_EQ(missing, "no-such-tool-xyz.exe write out.txt done");
  EXPECT_EQ(missing_folder, untouched.path());
  EXPECT_TRUE(std::filesystem::is_empty(untouched.path()));
}

}  // namespace
}  // namespace sz
