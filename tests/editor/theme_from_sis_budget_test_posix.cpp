// Opening the attack campaign's theme files under a memory cap: each is
// refused cleanly with 64 MB to spare, however many gigabytes it claims.
#include <gtest/gtest.h>

#include "editor/theme_from_sis.h"
#include "tests/support/address_limit_posix.h"
#include "tests/support/hostile_files.h"

namespace sz {
namespace {

constexpr std::uint64_t kHeadroom = std::uint64_t{64} << 20;

TEST(ThemeFromSisBudget, HostileFilesAreRefusedWithin64Megabytes) {
  if (!test::kAddressLimitWorks) GTEST_SKIP() << "no address-space cap under this sanitizer";
  for (const hostile::Bomb& bomb : hostile::Bombs(std::uint64_t{96} << 20)) {
    const int rc = test::RunWithAddressLimit(kHeadroom, [&] {
      SisTheme read;
      Error err;
      if (ReadSisTheme(bomb.sis, "t.sis", &read, &err)) return 1;
      return err.code == ErrorCode::kBadData ? 0 : 2;
    });
    EXPECT_EQ(rc, 0) << bomb.name << " (1: accepted, 2: wrong error, -1: died)";
  }
}

}  // namespace
}  // namespace sz
