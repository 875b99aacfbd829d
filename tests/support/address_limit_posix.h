// Runs a piece of a test in a child process whose address space is capped,
// so a test can show that a reader stays within a memory budget: past the
// cap an allocation fails, which a reader without a budget does not survive.
// POSIX only; header only.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace sz::test {

// AddressSanitizer reserves terabytes of address space up front, so a cap
// cannot be set under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kAddressLimitWorks = false;
#else
inline constexpr bool kAddressLimitWorks = true;
#endif
#else
inline constexpr bool kAddressLimitWorks = true;
#endif

// The process's address space now, in bytes (0 when unknown).
inline std::uint64_t AddressSpaceBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long pages = 0;
  const int n = std::fscanf(f, "%llu", &pages);
  std::fclose(f);
  return n == 1 ? pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Runs `f` in a forked child that may take `headroom` bytes of address
// space beyond what the test process already has. Returns what `f` returned
// (0..255), or -1 when the child did not end normally (an uncaught
// std::bad_alloc aborts it).
inline int RunWithAddressLimit(std::uint64_t headroom, const std::function<int()>& f) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const std::uint64_t bytes = AddressSpaceBytes() + headroom;
    rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(254);
    const int rc = f();
    std::fflush(nullptr);
    _exit(rc & 0xFF);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sz::test
