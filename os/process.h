// Starting one external program and waiting for it, in place of the
// platform's process creation.
//
// A command line is one text: the first word names the program, the rest are
// its arguments, split the way the platform's C runtime splits them (see
// SplitCommandLine). The program is searched the way the platform searches:
// the calling program's folder, the working folder, the current folder, the
// system folders, then PATH. A name ending in ".exe" that is not found as
// written is also looked for without the extension, so "bmconv.exe" finds our
// `bmconv`.
//
// Single-threaded callers only: the runs block until the child has ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/error.h"

namespace sz {

struct ProcessRequest {
  std::string command_line;
  // The child's current folder. Empty: ours.
  std::string working_folder;
  // Searched first for the program. Empty: the folder of this executable.
  std::string program_folder;
  // Collect the child's stdout and stderr (interleaved) in
  // ProcessResult::output; otherwise both go nowhere, like a console
  // program run without a window.
  bool capture_output = false;
  // How long the program may run; zero: no limit. On expiry it is stopped
  // with everything it started (its own process group on POSIX, a job
  // object on Windows), and ProcessResult::timed_out says so.
  std::chrono::milliseconds time_limit{0};
  // Whether a stop request (os/stop.h) cuts the run short: the program is
  // stopped with everything it started, as at the time limit, and
  // ProcessResult::stopped says so. False for what must run to its end even
  // then (the clean-up that removes the working files after a stop).
  bool stoppable = true;
  // Called on the calling thread about every 50 ms while the program runs:
  // a window keeps drawing there and hears its close box. Empty: nothing.
  std::function<void()> while_waiting;
};

struct ProcessResult {
  // False when the program was not found or could not be started; `failure`
  // then says why and nothing ran.
  bool started = false;
  std::string failure;
  // What kind of failure: kNotFound when there is no such program,
  // kPermission when there is one that cannot be run ("is not executable").
  ErrorCode failure_code = ErrorCode::kOther;
  // The child's exit status; 128 + signal number when a signal ended it;
  // -1 when it did not start or how it ended is unknown (`failure` says).
  int exit_code = -1;
  // The signal that ended it (POSIX), 0 when it exited by itself.
  int signal = 0;
  // True when it was stopped for running past the time limit.
  bool timed_out = false;
  // True when it was stopped for a stop request (os/stop.h).
  bool stopped = false;
  // Captured output, at most kMaxCapturedOutput bytes (the rest is dropped);
  // its lines end with LF alone, whatever the platform's programs write.
  std::string output;
};

constexpr std::size_t kMaxCapturedOutput = std::size_t{1} << 20;

// Starts the program with the caller's environment, its standard input
// empty, and waits for it (up to the request's time limit, or a stop
// request). The program dies with us: should this process be killed
// outright while it runs, so is the program (on Linux the signal its parent's
// death sends, on Windows the job it runs in), and nothing of it goes on.
ProcessResult RunProcess(const ProcessRequest& request);

// Splits a command line as the platform's C runtime does:
// - the program name (first word) ends at the first blank outside double
//   quotes; quotes only group, backslashes are plain characters;
// - in the arguments, blanks outside quotes separate, double quotes group,
//   2n backslashes before a quote give n backslashes and the quote groups,
//   2n+1 give n backslashes and a literal quote, and backslashes elsewhere
//   are plain; "" inside a quoted part gives a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// What follows the program name in a command line as the system hands it
// over (the name ends at the first blank outside double quotes), without the
// blanks before it: the arguments exactly as typed.
std::string_view CommandLineArguments(std::string_view command_line);

// `text` with each CR LF turned into LF: a Windows console program's lines
// as the rest of the program writes them.
std::string WithoutCarriageReturns(std::string_view text);

// The path of the program `name` (the first word of a command line) by the
// search order above, or "" when there is none. A name holding a folder
// separator is not searched: it is taken relative to the current folder.
// With `executable` false any regular file counts (a script that an
// interpreter reads).
std::string FindProgram(const std::string& name, const std::string& program_folder,
                        const std::string& working_folder, bool executable = true);

// The folder of the running executable, ending in a separator.
std::string ThisProgramFolder();

// The user's own folder for this program's work, ending in a separator: on
// POSIX "$XDG_DATA_HOME/skinwright-zorb/" ($XDG_DATA_HOME defaulting to
// "$HOME/.local/share" when unset or not absolute), on Windows
// "%LOCALAPPDATA%\Skinwright Zorb\". "" when the environment names no home.
// Only named here; it may not exist yet.
std::string UserWorkFolder();

// The user's pictures folder, where the Open dialog starts the first time:
// on POSIX the XDG_PICTURES_DIR of "$XDG_CONFIG_HOME/user-dirs.dirs" (or
// "~/.config/user-dirs.dirs"), else "~/Pictures", else the home folder, the
// first that is a folder; on Windows the shell's My Pictures. "" when none
// is found.
std::string UserPicturesFolder();

// Whether this process can make files in `folder`, found by making (and
// removing) one: permission bits alone mislead (root ignores them, a
// read-only mount overrides them).
bool CanWriteInFolder(const std::string& folder);

// The marker file that makes a program folder portable: the zip and the
// build folder carry it beside the program, an installed program does not.
inline constexpr const char* kPortableMarker = "portable";

// Whether the program works in its own folder: only where the portable
// marker lies there and the folder really takes a new file. Elsewhere it
// works in UserWorkFolder(), so an installed program never writes into the
// folder it was installed to, even when it could (as root).
bool WorksInProgramFolder(const std::string& program_folder);

// Who wrote a file: a tool's exit code alone does not prove it wrote its
// output, and a file left from an earlier run must not pass for a new one.
// Two stamps of one path differ whenever the file was written or replaced in
// between (file identity, times and size all take part).
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;         // identity within the device (inode)
  std::int64_t modified_ns = 0;   // last write
  std::int64_t changed_ns = 0;    // last change of data or attributes
  std::uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `path`; false when there is none.
bool StampFile(const std::string& path, FileStamp* stamp);

// True for a file the platform's command interpreter treats as hidden or
// system, which its `del` leaves alone. On POSIX: a name starting with '.'.
bool IsHiddenOrSystemFile(const std::string& path);

}  // namespace sz
