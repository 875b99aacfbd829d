#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_kit.h"

namespace sz::test {

namespace {

struct Ids {
  uid_t uid;
  gid_t gid;
};

// The user "nobody", who owns nothing, so read-only holds for it. A system
// without one gets the highest id below 65534 that no account and no group
// has: owning nothing just the same.
Ids UnprivilegedIds() {
  if (const passwd* nobody = ::getpwnam("nobody"); nobody && nobody->pw_uid != 0)
    return {nobody->pw_uid, nobody->pw_gid};
  for (uid_t id = 65533; id > 1000; --id)
    if (!::getpwuid(id) && !::getgrgid(id)) return {id, id};
  return {65534, 65534};
}

// Why the child stopped before running the test: it writes one of these
// (and errno) on standard error and exits with kCouldNotDrop.
constexpr int kCouldNotDrop = 126;

[[noreturn]] void Stop(int err_fd, const char* what) {
  const int e = errno;
  // Only async-signal-safe calls here, between fork and exec.
  if (::write(err_fd, what, std::strlen(what)) < 0 || ::write(err_fd, ": errno ", 8) < 0)
    ::_exit(kCouldNotDrop);
  char digits[12];
  int n = 0;
  for (int v = e; n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  while (n > 0 && ::write(err_fd, &digits[--n], 1) == 1) {
  }
  ::_exit(kCouldNotDrop);
}

}  // namespace

bool RanAsUnprivilegedUser() {
  if (::geteuid() != 0) return false;
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  EXPECT_FALSE(ec) << "couldn't find this test program: " << ec.message();
  const Ids ids = UnprivilegedIds();

  // Everything the child needs is made before fork.
  TempFolder streams;
  const std::string out_path = streams / "stdout", err_path = streams / "stderr";
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::string brief = "--gtest_brief=1";
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), filter.data(), brief.data(), nullptr};
  const pid_t pid = in < 0 || out < 0 || err < 0 ? -1 : ::fork();
  if (pid == 0) {
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(kCouldNotDrop);
    // Groups first: once the user is not root, it can no longer change them.
    if (::setgroups(0, nullptr) != 0) Stop(2, "setgroups");
    if (::setresgid(ids.gid, ids.gid, ids.gid) != 0) Stop(2, "setresgid");
    if (::setresuid(ids.uid, ids.uid, ids.uid) != 0) Stop(2, "setresuid");
    // Root must be out of reach for good, or the test proves nothing.
    if (::setuid(0) == 0 || ::geteuid() != ids.uid) Stop(2, "root kept");
    ::execv(self.c_str(), argv.data());
    Stop(2, "exec");
  }
  for (int fd : {in, out, err})
    if (fd >= 0) ::close(fd);
  int status = 0;
  if (pid < 0) {
    ADD_FAILURE() << "couldn't start the test as user " << ids.uid << ": " << std::strerror(errno);
    return true;
  }
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string said = ReadText(out_path) + ReadText(err_path);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCouldNotDrop) {
    ADD_FAILURE() << "couldn't run the test as user " << ids.uid << ": " << said;
    return true;
  }
  const std::string who = "the test as user " + std::to_string(ids.uid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << who << ":\n" << said;
  EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << who << " did not run:\n" << said;
  return true;
}

}  // namespace sz::test
