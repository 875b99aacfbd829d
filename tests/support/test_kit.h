// What every test program shares: scratch folders, file helpers, one picture
// comparison and one way to run a built program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "os/file_util.h"
#include "os/process.h"
#include "raster/image.h"

namespace sz::test {

// A fresh folder of its own under the system's temporary folder, named after
// the running test plus a unique part, so two test runs at once never share
// one. Removed with everything in it (read-only parts included) when the
// object goes. `path()` ends in a separator, like a work folder.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

bool Exists(const std::string& path);  // anything there, a dangling link too
std::string ReadText(const std::string& path);  // "" when unreadable
void WriteText(const std::string& path, const std::string& text);
Bytes ReadBytes(const std::string& path);  // empty when unreadable
void WriteBytes(const std::string& path, const Bytes& data);
// Copies `from` to `to` keeping its permission bits (an executable stays one).
void CopyProgram(const std::string& from, const std::string& to);

// The w x h rectangle of `from` at (x, y), which must lie inside it.
Image Crop(const Image& from, int x, int y, int w, int h);

// A smooth w x h gradient in all three channels that is never white (each
// channel 16..239): the phone's colours show it in bands, and the white
// around a placed picture stays apart from it.
Image SmoothGradient(int w, int h);

// Where two pictures first differ ("size 3 x 2 vs 3 x 3", "pixel (4, 7):
// 00FF00 vs 0000FF"), or "" when they are equal.
std::string FirstDifference(const Image& got, const Image& want);
// For EXPECT_TRUE(SameImage(got, want)): the first difference on failure.
::testing::AssertionResult SameImage(const Image& got, const Image& want);

// Sets an environment variable for the guard's life and restores it after,
// so a test can decide what the program search sees on PATH.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::string& name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string old_value_;
  bool had_value_ = false;
};

// `path` as a program shows a path it was given in the platform's
// separators: on Windows every '/' made '\', elsewhere as it is. (A
// TempFolder's names mix the two on Windows.)
std::string InPlatformSeparators(std::string path);

// A program of the build's run folder ("bmconv", "skinwright-cli", ...).
std::string BuiltProgram(const std::string& name);

struct ToolRun {
  int exit_code = -1;  // -1: it did not start or did not end normally
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs `program` with `args`, each passed as one argument exactly as given
// (no shell), in `folder` (empty: the current one), with empty standard
// input, and waits for it.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                const std::string& folder = "");

// Root writes in read-only folders all the same. A POSIX test that needs a
// folder to be read-only calls this first: as root it runs the current test
// again in a child of this test program that has given up root for the user
// "nobody" (or, on a system without one, an id no account uses), fails the
// test when the child fails or cannot drop to that user, and returns true
// (the caller then returns); for any other user it returns false and the
// test goes on.
bool RanAsUnprivilegedUser();

// What an installed program folder holds (the programs, the assets and the
// companion files: every file of the build's run folder), copied into
// `folder`, which is then made read-only as an installation the user cannot
// write in. Root writes there all the same: see RanAsUnprivilegedUser.
void MakeReadOnlyProgramFolder(const std::string& folder);

// How the spawner's tests run a command line: RunProcess with the output
// captured.
struct SpawnOptions {
  std::string folder;  // the child's current folder; "": ours
  // Searched first for the program. The default names no folder, so only
  // the working folder and the system's search count.
  std::string program_folder = "/nonexistent-program-folder/";
  std::chrono::milliseconds time_limit{0};  // zero: none
};
ProcessResult Spawn(const std::string& command_line, const SpawnOptions& options = {});

#ifdef SZ_TEST_HELPER
// The helper program (tests/helper/sz_test_helper.cpp), quoted as a command
// line's first word. Only test programs that build the helper define it.
inline std::string Helper() { return std::string("\"") + SZ_TEST_HELPER + "\""; }
#endif

// Everything that reaches this process's standard output and standard error
// (the file descriptors or handles themselves, so what a child inheriting
// them writes counts too) while `run` runs; both are restored after.
std::string WrittenToOurStreams(const std::function<void()>& run);

// Whether the process `pid` (not a child of ours) has ended, or does so
// within `cap`: polled, so it returns as soon as it is gone. A process that
// has ended but waits for its parent to collect it counts as ended.
bool ProcessEnds(long pid, std::chrono::milliseconds cap);

}  // namespace sz::test
