// Start-up to the first shown window: from the moment the program is started
// until its window has been painted for the first time.
//
// The program is run as it runs for users (RunProgram, from the run folder
// with its assets), on the offscreen platform so no display is needed. Each
// sample is a fresh process, so every sample pays for loading Qt and its
// plugins and fonts as a real start does. Reported: wall time from fork to
// the child's "shown" report, and the child's own time from main() to the
// first paint.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>

#include "app/form1.h"
#include "app/startup.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The child: the program, stopped at its first paint. Writes the in-process
// time to `fd` and quits.
int Child(int argc, char** argv, int fd) {
  const Clock::time_point start = Clock::now();
  QApplication app(argc, argv);
  return sz::RunProgram(app, SZ_RUN_DIR, {}, [&](sz::Form1&) {
    std::string line = std::to_string(Millis(Clock::now() - start)) + "\n";
    if (write(fd, line.data(), line.size()) < 0) std::_Exit(3);
    // Queued, so the paint under way finishes before the window goes.
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("  %-32s median %7.1f ms   min %7.1f   max %7.1f\n", what, ms[ms.size() / 2],
              ms.front(), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* fd = std::getenv("SZ_BENCH_STARTUP_FD")) return Child(argc, argv, std::atoi(fd));

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt wants a private runtime folder and complains on every start without one.
  char runtime[] = "/tmp/sz_bench_runtime_XXXXXX";
  const bool own_runtime = !std::getenv("XDG_RUNTIME_DIR") && mkdtemp(runtime);
  if (own_runtime) setenv("XDG_RUNTIME_DIR", runtime, 1);
  std::vector<double> wall, inside;
  for (int run = 0; run < kRuns; ++run) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return 1;
    const Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      close(pipe_fds[0]);
      setenv("SZ_BENCH_STARTUP_FD", std::to_string(pipe_fds[1]).c_str(), 1);
      execl("/proc/self/exe", argv[0], static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    close(pipe_fds[1]);
    char buffer[64] = {};
    ssize_t n = read(pipe_fds[0], buffer, sizeof buffer - 1);
    const Clock::duration elapsed = Clock::now() - start;
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      if (own_runtime) rmdir(runtime);
      std::fprintf(stderr, "bench_startup: the program did not show its window (status %d)\n", status);
      return 1;
    }
    wall.push_back(Millis(elapsed));
    inside.push_back(std::atof(buffer));
  }
  if (own_runtime) rmdir(runtime);
  std::printf("Start-up to first shown window, %d fresh processes (offscreen platform):\n", kRuns);
  Report("exec to first paint (wall)", wall);
  Report("main() to first paint", inside);
  return 0;
}
