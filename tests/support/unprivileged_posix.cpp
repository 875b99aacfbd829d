#include <unistd.h>

#include <filesystem>

#include "tests/support/test_kit.h"

namespace sz::test {

bool RanAsUnprivilegedUser() {
  if (::geteuid() != 0) return false;
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // 65534 is "nobody" on Debian; it owns nothing here, so read-only holds.
  const ToolRun run = RunTool("/usr/bin/setpriv",
                              {"--reuid=65534", "--regid=65534", "--clear-groups", "--", self,
                               "--gtest_filter=" + filter, "--gtest_brief=1"});
  EXPECT_EQ(run.exit_code, 0) << "the test as user nobody:\n" << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos)
      << "the test as user nobody did not run:\n" << run.out << run.err;
  return true;
}

}  // namespace sz::test
