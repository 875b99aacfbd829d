#include "os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace sz {

namespace fs = std::filesystem;

namespace {

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char a = s[s.size() - suffix.size() + i];
    char b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool IsRunnableFile(const std::string& path, bool executable) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (!executable || ::access(path.c_str(), X_OK) == 0);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The name as written, then without ".exe" when it has that ending.
std::vector<std::string> NameVariants(const std::string& name) {
  std::vector<std::string> names{name};
  if (EndsWithNoCase(name, ".exe") && name.size() > 4) names.push_back(name.substr(0, name.size() - 4));
  return names;
}

[[noreturn]] void ReportAndExit(int report_fd, int stage) {
  int message[2] = {stage, errno};
  // Nothing more can be done in the child if this write fails.
  if (::write(report_fd, message, sizeof message) < 0) ::_exit(127);
  ::_exit(127);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
// On failure the errno travels to the parent through `report_fd`.
[[noreturn]] void ExecChild(const char* path, char* const* argv, const char* folder, int out_fd,
                            int report_fd) {
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) ::dup2(null_fd, 0);
  int sink = out_fd >= 0 ? out_fd : null_fd;
  if (sink >= 0) {
    ::dup2(sink, 1);
    ::dup2(sink, 2);
  }
  // Its own process group, so that a run past its time limit is stopped
  // with everything it started.
  ::setpgid(0, 0);
  // Stage 0: changing to the working folder; stage 1: exec.
  if (folder[0] != '\0' && ::chdir(folder) != 0) ReportAndExit(report_fd, 0);
  ::execve(path, argv, environ);
  ReportAndExit(report_fd, 1);
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll(), -1 (wait for ever) without
// one.
int PollTimeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000));
}

bool Expired(const std::optional<Clock::time_point>& deadline) {
  return deadline && Clock::now() >= *deadline;
}

// Reads until end of file, keeping at most kMaxCapturedOutput bytes; false
// when the deadline came first.
bool Drain(int fd, std::string* out, const std::optional<Clock::time_point>& deadline) {
  char buf[4096];
  for (;;) {
    struct pollfd ready = {fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, PollTimeout(deadline));
    if (polled < 0 && errno != EINTR) return true;
    if (polled <= 0) {
      if (Expired(deadline)) return false;
      continue;
    }
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    std::size_t room = kMaxCapturedOutput - std::min(out->size(), kMaxCapturedOutput);
    out->append(buf, std::min(room, static_cast<std::size_t>(n)));
  }
}

// Waits for the child; past the deadline, the child's whole process group
// is killed first (*timed_out set). The result is waitpid's.
pid_t WaitOrStop(pid_t pid, int* status, const std::optional<Clock::time_point>& deadline,
                 bool* timed_out) {
  for (;;) {
    if (*timed_out) {
      pid_t waited;
      while ((waited = ::waitpid(pid, status, 0)) < 0 && errno == EINTR) {
      }
      return waited;
    }
    const pid_t waited = ::waitpid(pid, status, deadline ? WNOHANG : 0);
    if (waited != 0 && !(waited < 0 && errno == EINTR)) return waited;
    if (Expired(deadline)) {
      ::killpg(pid, SIGKILL);
      *timed_out = true;
    } else if (deadline) {
      ::usleep(5000);
    }
  }
}

}  // namespace

std::string ThisProgramFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return WithSlash(self.parent_path().string());
}

std::string UserWorkFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && data_home[0] == '/') return WithSlash(data_home) + "skinwright-zorb/";
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) return "";
  return WithSlash(home) + ".local/share/skinwright-zorb/";
}

bool CanWriteInFolder(const std::string& folder) {
  std::string probe = WithSlash(folder) + ".skinwright-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::string FindProgram(const std::string& name, const std::string& program_folder,
                        const std::string& working_folder, bool executable) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) {
    for (const std::string& candidate : NameVariants(name))
      if (IsRunnableFile(candidate, executable)) return candidate;
    return "";
  }
  std::vector<std::string> folders;
  folders.push_back(program_folder.empty() ? ThisProgramFolder() : WithSlash(program_folder));
  if (!working_folder.empty()) folders.push_back(WithSlash(working_folder));
  folders.push_back("./");
  // The system folders; PATH usually names them again, which costs nothing.
  folders.push_back("/usr/bin/");
  folders.push_back("/bin/");
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (true) {
      std::size_t colon = rest.find(':');
      std::string_view entry = rest.substr(0, colon);
      // An empty entry means the current folder, as for the shell.
      folders.push_back(entry.empty() ? std::string("./") : WithSlash(std::string(entry)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // Each folder is tried with every variant before the next folder, so a
  // `bmconv` beside us wins over a `bmconv.exe` further down the search.
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    for (const std::string& candidate : NameVariants(name))
      if (IsRunnableFile(folder + candidate, executable)) return folder + candidate;
  }
  return "";
}

bool IsHiddenOrSystemFile(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  return !name.empty() && name[0] == '.';
}

bool StampFile(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp->device = static_cast<std::uint64_t>(st.st_dev);
  stamp->file = static_cast<std::uint64_t>(st.st_ino);
  stamp->modified_ns = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  stamp->changed_ns = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  stamp->size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  std::vector<std::string> words = SplitCommandLine(request.command_line);
  if (words.empty() || words[0].empty()) {
    result.failure = "the command line names no program";
    return result;
  }
  std::string path = FindProgram(words[0], request.program_folder, request.working_folder);
  if (path.empty()) {
    // A file of that name that lacks the permission to run is a different
    // fault from a missing one.
    if (!FindProgram(words[0], request.program_folder, request.working_folder, false).empty()) {
      result.failure = "is not executable";
      result.failure_code = ErrorCode::kPermission;
    } else {
      result.failure = "no such program";
      result.failure_code = ErrorCode::kNotFound;
    }
    return result;
  }
  // A relative hit ("./x") must still name the same file after the child
  // changes its folder.
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (!ec) path = absolute.string();

  // Everything the child needs is built before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    result.failure = std::strerror(errno);
    return result;
  }
  int out[2] = {-1, -1};
  if (request.capture_output && ::pipe2(out, O_CLOEXEC) != 0) {
    result.failure = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return result;
  }

  std::optional<Clock::time_point> deadline;
  if (request.time_limit.count() > 0) deadline = Clock::now() + request.time_limit;
  pid_t pid = ::fork();
  if (pid == 0) ExecChild(path.c_str(), argv.data(), request.working_folder.c_str(), out[1], report[1]);
  int fork_errno = errno;
  ::close(report[1]);
  if (out[1] >= 0) ::close(out[1]);
  if (pid < 0) {
    ::close(report[0]);
    if (out[0] >= 0) ::close(out[0]);
    result.failure = std::strerror(fork_errno);
    return result;
  }
  // Set from both sides, so the group exists whichever runs first.
  ::setpgid(pid, pid);

  bool timed_out = false;
  if (out[0] >= 0) {
    // Past the deadline the output is left unread: a grandchild outside the
    // group could hold the pipe open for ever.
    if (!Drain(out[0], &result.output, deadline)) {
      ::killpg(pid, SIGKILL);
      timed_out = true;
    }
    ::close(out[0]);
  }
  // The report pipe closes on a successful exec; otherwise it carries the
  // stage that failed and its errno.
  int failed[2];
  std::size_t got = 0;
  while (got < sizeof failed) {
    ssize_t n = ::read(report[0], reinterpret_cast<char*>(failed) + got, sizeof failed - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(report[0]);

  int status = 0;
  const pid_t waited = WaitOrStop(pid, &status, deadline, &timed_out);
  if (got == sizeof failed) {
    result.failure = (failed[0] == 0 ? "working folder '" + request.working_folder + "': "
                                     : std::string()) +
                     std::strerror(failed[1]);
    result.failure_code = ErrorCodeFromErrno(failed[1]);
    result.output.clear();
    return result;
  }
  result.started = true;
  if (waited < 0) {
    // Someone else reaped it (SIGCHLD ignored): how it ended is unknown,
    // which must not pass for success.
    result.failure = std::string("couldn't wait for it: ") + std::strerror(errno);
    return result;
  }
  result.timed_out = timed_out;
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exit_code = 128 + result.signal;
  }
  return result;
}

}  // namespace sz
