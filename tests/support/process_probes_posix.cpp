#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "tests/support/test_kit.h"

namespace sz::test {

std::string WrittenToOurStreams(const std::function<void()>& run) {
  TempFolder folder;
  const std::string path = folder / "streams";
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The saved descriptors are not for the children to inherit.
  const int saved_out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  const int saved_err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (file < 0 || saved_out < 0 || saved_err < 0 || ::dup2(file, 1) < 0 || ::dup2(file, 2) < 0) {
    ADD_FAILURE() << "couldn't send our streams to " << path << ": " << std::strerror(errno);
    return "";
  }
  ::close(file);
  run();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  ::close(saved_out);
  ::close(saved_err);
  return ReadText(path);
}

namespace {

// Ended: no such process, or one that has died and waits to be collected by
// its parent (init, for an orphan), which is not us.
bool Ended(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  // "pid (name) state ...": the name may hold anything, so the state
  // follows the last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  return stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

}  // namespace

bool ProcessEnds(long pid, std::chrono::milliseconds cap) {
  // 0 and -1 would name a process group or every process for kill().
  if (pid <= 1) {
    ADD_FAILURE() << "not a process id: " << pid;
    return false;
  }
  const auto give_up = std::chrono::steady_clock::now() + cap;
  while (!Ended(static_cast<pid_t>(pid))) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace sz::test
