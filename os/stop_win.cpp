#include <windows.h>

#include <atomic>

#include "os/stop.h"

namespace sz {
namespace {

// 0: no request; otherwise 1 + the signal that asked (0 for the front end).
std::atomic<int> g_request{0};
// Set once a stop is requested (manual reset); made once, kept for the life
// of the process.
std::atomic<HANDLE> g_wake{nullptr};

HANDLE Wake() {
  HANDLE wake = g_wake.load();
  if (!wake) {
    wake = ::CreateEventW(nullptr, TRUE, g_request.load() != 0, nullptr);
    HANDLE none = nullptr;
    if (!g_wake.compare_exchange_strong(none, wake)) {
      ::CloseHandle(wake);
      wake = none;
    }
  }
  return wake;
}

// The console's events as the signals a POSIX terminal sends. It runs on a
// thread of its own that the system starts.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RequestStop(2);  // SIGINT
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RequestStop(1);  // SIGHUP
      // The system ends the program once this returns (or a few seconds
      // later): the work gets that time to clean up, and the program's
      // own end ends this thread.
      ::Sleep(4500);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

StopSignals::StopSignals() {
  Wake();
  ClearStopRequest();
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopSignals::~StopSignals() { ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

void RequestStop(int signal) {
  int none = 0;
  g_request.compare_exchange_strong(none, 1 + signal);
  if (HANDLE wake = g_wake.load()) ::SetEvent(wake);
}

bool StopRequested() { return g_request.load() != 0; }

int StopSignal() {
  const int request = g_request.load();
  return request > 0 ? request - 1 : 0;
}

void ClearStopRequest() {
  g_request.store(0);
  if (HANDLE wake = g_wake.load()) ::ResetEvent(wake);
}

void EndByStopSignal() {
  if (const int sig = StopSignal()) ::ExitProcess(static_cast<UINT>(128 + sig));
}

std::intptr_t StopWakeHandle() { return reinterpret_cast<std::intptr_t>(Wake()); }

}  // namespace sz
