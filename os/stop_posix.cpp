#include "os/stop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace sz {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// 0: no request; otherwise 1 + the signal that asked (0 for the front end).
// Lock-free, so a signal handler may write it.
std::atomic<int> g_request{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The self-pipe that wakes a poll() once a stop is requested: made once and
// kept for the life of the process, both ends non-blocking and closed on
// exec.
int g_wake[2] = {-1, -1};

void MakeWakePipe() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
}

struct sigaction g_earlier[std::size(kStopSignals)];
bool g_caught[std::size(kStopSignals)] = {};

void OnStopSignal(int sig) {
  const int saved = errno;
  RequestStop(sig);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  MakeWakePipe();
  ClearStopRequest();
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    g_caught[i] = false;
    if (::sigaction(kStopSignals[i], nullptr, &g_earlier[i]) != 0) continue;
    // A signal the program was started to ignore (nohup, a background job)
    // stays ignored.
    if (g_earlier[i].sa_handler == SIG_IGN) continue;
    g_caught[i] = ::sigaction(kStopSignals[i], &action, nullptr) == 0;
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    if (g_caught[i]) ::sigaction(kStopSignals[i], &g_earlier[i], nullptr);
}

void RequestStop(int signal) {
  int none = 0;
  g_request.compare_exchange_strong(none, 1 + signal);
  if (g_wake[1] >= 0) {
    const char byte = 1;
    // A full pipe is already awake.
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
  }
}

bool StopRequested() { return g_request.load() != 0; }

int StopSignal() {
  const int request = g_request.load();
  return request > 0 ? request - 1 : 0;
}

void ClearStopRequest() {
  g_request.store(0);
  char drain[64];
  if (g_wake[0] >= 0)
    while (::read(g_wake[0], drain, sizeof drain) > 0) {
    }
}

void EndByStopSignal() {
  const int sig = StopSignal();
  if (sig == 0) return;
  ::signal(sig, SIG_DFL);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);  // a signal the program ignores by nature
}

std::intptr_t StopWakeHandle() {
  MakeWakePipe();
  return g_wake[0];
}

}  // namespace sz
