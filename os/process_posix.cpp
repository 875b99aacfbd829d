#include "os/process.h"

#include "os/file_util.h"
#include "os/stop.h"
#include "os/translate.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// What the child needs, all made before it starts: between the start and
// exec it may only make async-signal-safe calls (no allocation, no locks).
struct ChildStart {
  const char* path = nullptr;
  char* const* argv = nullptr;
  const char* folder = "";         // "" for ours
  int out_fd = -1;                 // where stdout and stderr go; -1: the null device
  pid_t parent = 0;                // to notice a parent that died before PR_SET_PDEATHSIG
  const sigset_t* mask = nullptr;  // the signal mask to restore before exec
  // Written by the child on failure; the parent reads them once it resumes
  // (the memory is shared and the parent waits until exec or exit).
  int failed_stage = -1;  // -1: none; 0: changing to the folder; 1: exec
  int failed_errno = 0;
};

// The child, on its own stack in the parent's memory until it execs (see
// StartChild). Only async-signal-safe calls; never returns.
__attribute__((no_sanitize("address", "undefined"))) int ExecChild(void* arg) {
  ChildStart& start = *static_cast<ChildStart*>(arg);
  // A handler of ours must never run here, in the parent's memory: every
  // caught signal goes back to its default before the mask opens again.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action;
    if (::sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_IGN ||
        action.sa_handler == SIG_DFL)
      continue;
    action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(sig, &action, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, start.mask, nullptr);
  // Its own process group, so that a run past its time limit is stopped
  // with everything it started.
  ::setpgid(0, 0);
  // It dies with us: a parent killed outright (SIGKILL, a crash) leaves no
  // converter behind to write into the work folder afterwards. The setting
  // survives exec; a parent gone already means the signal will never come.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != start.parent) ::_exit(127);
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) ::dup2(null_fd, 0);
  int sink = start.out_fd >= 0 ? start.out_fd : null_fd;
  if (sink >= 0) {
    ::dup2(sink, 1);
    ::dup2(sink, 2);
  }
  if (start.folder[0] != '\0' && ::chdir(start.folder) != 0) {
    start.failed_errno = errno;
    start.failed_stage = 0;
    ::_exit(127);
  }
  ::execve(start.path, start.argv, environ);
  start.failed_errno = errno;
  start.failed_stage = 1;
  ::_exit(127);
}

// Starts the child as vfork does: it shares our memory and we are suspended
// until it has called exec or ended, so nothing of our (possibly large)
// address space is copied, which fork's copy of the page tables costs on
// every start. clone() with a stack of its own rather than vfork(): the
// child runs in a function of its own, not in our stack frame, which the
// compiler cannot reason about after a vfork. Not posix_spawn: it cannot
// give the child a parent-death signal (PR_SET_PDEATHSIG, Linux), which
// only the child can set for itself. All signals are blocked around the
// start, so none reaches a handler of ours in the child. Returns the pid, or
// -1 with errno.
pid_t StartChild(ChildStart* start) {
  constexpr std::size_t kStackSize = 64 * 1024;
  void* stack = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return -1;
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  start->mask = &old;
  start->parent = ::getpid();
  start->failed_stage = -1;
  start->failed_errno = 0;
  const pid_t pid = ::clone(ExecChild, static_cast<char*>(stack) + kStackSize,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, start);
  const int clone_errno = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::munmap(stack, kStackSize);
  errno = clone_errno;
  return pid;
}

using Clock = std::chrono::steady_clock;

// How often ProcessRequest::while_waiting is called.
constexpr auto kWhileWaitingInterval = std::chrono::milliseconds(50);

// Milliseconds until `deadline` for poll(), at most a second (so a wake-up
// lost to a race costs no more), -1 without one.
int PollTimeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000));
}

bool Expired(const std::optional<Clock::time_point>& deadline) {
  return deadline && Clock::now() >= *deadline;
}

// Why a run was cut short.
enum class Cut { kNone, kTimeLimit, kStop };

// Watches the started child `pid` until it ends: its output (when `out_fd`
// is open) is read to end of file, keeping at most kMaxCapturedOutput bytes,
// then the child is reaped. Past the deadline, or on a stop request when the
// run is stoppable, its whole process group is killed first (*cut says
// which) and the output is left unread: a grandchild outside the group could
// hold the pipe open for ever. Returns waitpid's result.
pid_t Watch(pid_t pid, int out_fd, const ProcessRequest& request,
            const std::optional<Clock::time_point>& deadline, std::string* output, int* status,
            Cut* cut) {
  const int stop_fd = request.stoppable ? static_cast<int>(StopWakeHandle()) : -1;
  // Readable once the child has ended (Linux 5.3); without it the wait
  // looks every 5 ms.
  const int exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool reading = out_fd >= 0;
  Clock::time_point last_call = Clock::now();
  *cut = Cut::kNone;
  for (;;) {
    if (request.stoppable && StopRequested()) *cut = Cut::kStop;
    else if (Expired(deadline)) *cut = Cut::kTimeLimit;
    if (*cut != Cut::kNone) break;
    if (!reading) {
      const pid_t waited = ::waitpid(pid, status, WNOHANG);
      if (waited != 0 && !(waited < 0 && errno == EINTR)) {
        if (exit_fd >= 0) ::close(exit_fd);
        return waited;
      }
    }
    struct pollfd fds[2];
    nfds_t count = 0;
    if (reading) fds[count++] = {out_fd, POLLIN, 0};
    else if (exit_fd >= 0) fds[count++] = {exit_fd, POLLIN, 0};
    if (stop_fd >= 0) fds[count++] = {stop_fd, POLLIN, 0};
    int timeout = PollTimeout(deadline);
    if (!reading && exit_fd < 0) timeout = timeout < 0 ? 5 : std::min(timeout, 5);
    if (request.while_waiting) {
      const int hook = static_cast<int>(kWhileWaitingInterval.count());
      timeout = timeout < 0 ? hook : std::min(timeout, hook);
    }
    if (timeout < 0) timeout = 1000;
    const int polled = ::poll(fds, count, timeout);
    if (polled > 0 && reading && fds[0].revents != 0) {
      char buf[4096];
      const ssize_t n = ::read(out_fd, buf, sizeof buf);
      if (n > 0) {
        const std::size_t room = kMaxCapturedOutput - std::min(output->size(), kMaxCapturedOutput);
        output->append(buf, std::min(room, static_cast<std::size_t>(n)));
      } else if (n == 0 || errno != EINTR) {
        reading = false;
      }
    }
    if (request.while_waiting && Clock::now() - last_call >= kWhileWaitingInterval) {
      request.while_waiting();
      last_call = Clock::now();
    }
  }
  ::killpg(pid, SIGKILL);
  if (exit_fd >= 0) ::close(exit_fd);
  pid_t waited;
  while ((waited = ::waitpid(pid, status, 0)) < 0 && errno == EINTR) {
  }
  return waited;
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

std::string UserPicturesFolder() {
  const char* home_env = std::getenv("HOME");
  const std::string home = home_env && home_env[0] == '/' ? home_env : "";
  const auto is_folder = [](const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  // The line xdg-user-dirs writes: XDG_PICTURES_DIR="$HOME/Pictures", the
  // path absolute or under $HOME.
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs_file =
      config_home && config_home[0] == '/' ? WithSlash(config_home) + "user-dirs.dirs"
      : home.empty()                       ? ""
                                           : WithSlash(home) + ".config/user-dirs.dirs";
  Bytes text;
  if (!dirs_file.empty() && ReadWholeFile(dirs_file, &text, nullptr, 64 * 1024)) {
    std::string line;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != '\n') {
        line += static_cast<char>(text[i]);
        continue;
      }
      constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
      if (line.rfind(kKey, 0) == 0 && line.size() > kKey.size() && line.back() == '"') {
        std::string path = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        if (path.rfind("$HOME", 0) == 0 && !home.empty()) path = home + path.substr(5);
        if (path[0] == '/' && is_folder(path)) return path;
      }
      line.clear();
    }
  }
  if (!home.empty() && is_folder(WithSlash(home) + "Pictures")) return WithSlash(home) + "Pictures";
  return is_folder(home) ? home : "";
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
    result.failure = Tr("the command line names no program");
    return result;
  }
  std::string path = FindProgram(words[0], request.program_folder, request.working_folder);
  if (path.empty()) {
    // A file of that name that lacks the permission to run is a different
    // fault from a missing one.
    if (!FindProgram(words[0], request.program_folder, request.working_folder, false).empty()) {
      result.failure = Tr("is not executable");
      result.failure_code = ErrorCode::kPermission;
    } else {
      result.failure = Tr("no such program");
      result.failure_code = ErrorCode::kNotFound;
    }
    return result;
  }
  // A relative hit ("./x") must still name the same file after the child
  // changes its folder.
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (!ec) path = absolute.string();

  // Everything the child needs is built before it starts: after that only
  // async-signal-safe calls are allowed.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out[2] = {-1, -1};
  if (request.capture_output && ::pipe2(out, O_CLOEXEC) != 0) {
    result.failure = std::strerror(errno);
    return result;
  }

  std::optional<Clock::time_point> deadline;
  if (request.time_limit.count() > 0) deadline = Clock::now() + request.time_limit;
  ChildStart start;
  start.path = path.c_str();
  start.argv = argv.data();
  start.folder = request.working_folder.c_str();
  start.out_fd = out[1];
  const pid_t pid = StartChild(&start);
  const int start_errno = errno;
  if (out[1] >= 0) ::close(out[1]);
  if (pid < 0) {
    if (out[0] >= 0) ::close(out[0]);
    result.failure = std::strerror(start_errno);
    return result;
  }
  if (start.failed_stage >= 0) {
    // The child has ended without running the program; reap it.
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out[0] >= 0) ::close(out[0]);
    result.failure = start.failed_stage == 0
                         ? Tr("working folder '{1}': {2}",
                              {request.working_folder, std::strerror(start.failed_errno)})
                         : std::string(std::strerror(start.failed_errno));
    result.failure_code = ErrorCodeFromErrno(start.failed_errno);
    return result;
  }

  int status = 0;
  Cut cut = Cut::kNone;
  const pid_t waited = Watch(pid, out[0], request, deadline, &result.output, &status, &cut);
  const int wait_errno = errno;
  if (out[0] >= 0) ::close(out[0]);
  result.started = true;
  if (waited < 0) {
    // Someone else reaped it (SIGCHLD ignored): how it ended is unknown,
    // which must not pass for success.
    result.failure = Tr("couldn't wait for it: {1}", {std::strerror(wait_errno)});
    return result;
  }
  result.timed_out = cut == Cut::kTimeLimit;
  result.stopped = cut == Cut::kStop;
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exit_code = 128 + result.signal;
  }
  return result;
}

}  // namespace sz
