// Stopping long work early: on Ctrl-C, SIGTERM or SIGHUP (a closed
// terminal), or at a front end's own request (its window was closed).
//
// The request is one flag for the whole process. Work that can take long
// looks at it: RunProcess stops the program it waits for with everything
// that program started (ProcessResult::stopped), and Save SIS then ends,
// removes its working files and releases its folder (export/export.h). What
// the program does after that (its exit code) is the front end's choice.
#pragma once

#include <cstdint>

namespace sz {

// While one lives, SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl-C, Ctrl-Break
// and the closing of the console) request a stop instead of ending the
// program at once; the earlier handling comes back when it goes, and a stop
// that came stays requested. Making one clears an earlier request: the work
// it guards starts afresh. One at a time, made and dropped on the thread
// that does the work.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// Asks the running work to stop. Safe in a signal handler and from another
// thread. `signal` is the signal that asked (0: the front end itself); the
// first request's is kept.
void RequestStop(int signal = 0);

// Whether a stop was requested since the last clear.
bool StopRequested();

// The signal of the request (SIGINT 2, SIGTERM 15, SIGHUP 1 on every
// platform), 0 when none or when the front end asked.
int StopSignal();

// Forgets a request (tests, and a front end that goes on working).
void ClearStopRequest();

// Ends the program as the request's signal would have ended it without our
// handling (on Windows: exit code 128 + the signal). Nothing when no signal
// asked.
void EndByStopSignal();

// For the platform's waits (os/process_*.cpp): a handle that becomes ready
// once a stop is requested and stays so until cleared. POSIX: the read end
// of a pipe, for poll(); Windows: a manual-reset event.
std::intptr_t StopWakeHandle();

}  // namespace sz
