// What the programs that check a running program from outside share
// (tests/win_smoke, tests/win_install): one printed line per check, a count
// of the failed ones, and waits that poll a condition and end as soon as it
// holds. Header-only: each checker is one small program.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace sz::test {

using CheckClock = std::chrono::steady_clock;

// How many checks failed so far.
inline int& CheckFailures() {
  static int failures = 0;
  return failures;
}

// Prints "ok" or "FAIL", what was checked and, when given, what was seen.
inline void Check(bool ok, const std::string& what, const std::string& detail = "") {
  std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what.c_str(), detail.empty() ? "" : ": ",
              detail.c_str());
  std::fflush(stdout);
  if (!ok) ++CheckFailures();
}

// Polls `done` every 20 ms until it holds (true) or `timeout` passes (false).
inline bool WaitFor(const std::function<bool()>& done, CheckClock::duration timeout) {
  const CheckClock::time_point end = CheckClock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (CheckClock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace sz::test
