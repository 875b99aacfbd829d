// bmconv /v and /u on the attack campaign's bitmap files under a memory cap:
// memory follows what is printed or written, not what the file claims.
#include <gtest/gtest.h>

#include "tests/support/address_limit_posix.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_kit.h"
#include "tools/bmconv/bmconv_cli.h"

namespace sz {
namespace {

constexpr std::uint64_t kHeadroom = std::uint64_t{64} << 20;

TEST(BmconvBudget, HostileFilesAreSummarisedOrRefusedWithin64Megabytes) {
  if (!test::kAddressLimitWorks) GTEST_SKIP() << "no address-space cap under this sanitizer";
  test::TempFolder dir;
  test::WriteBytes(dir / "listed.mbm", hostile::ListedMbm());
  test::WriteBytes(dir / "onebit.mbm", hostile::MbmOfOneRun(65536, 32768, {1, false}));
  test::WriteBytes(dir / "big.mbm", hostile::MbmOfOneRun(9000, 9000, {24, true}));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;  // in the console text, or for a failure in the reason
  };
  const Case cases[] = {
      {{"/v", "listed.mbm"}, kBmconvOk, "listed.mbm is a File store containing 50000 bitmaps"},
      {{"/u", "listed.mbm", "a.bmp", "b.bmp"}, kBmconvOk, "Success."},
      {{"/v", "onebit.mbm"}, kBmconvBadSource, "bitmap 1: bitmap of 65536 x 32768 pixels is too large"},
      {{"/u", "onebit.mbm", "a.bmp"}, kBmconvBadSource, "bitmap 1: bitmap of 65536 x 32768 pixels is too large"},
      {{"/v", "big.mbm"}, kBmconvBadSource, "bitmap 1: bitmap of 9000 x 9000 pixels is too large"},
      {{"/u", "big.mbm", "a.bmp"}, kBmconvBadSource, "bitmap 1: bitmap of 9000 x 9000 pixels is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const int rc = test::RunWithAddressLimit(kHeadroom, [&] {
      std::string out, err;
      const int code = RunBmconv(c.args, dir.path(), &out, &err);
      return code == c.code && (out + err).find(c.says) != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "(1: wrong outcome, -1: died)";
  }
  EXPECT_EQ(test::ReadBytes(dir / "b.bmp").size(), 54u + 528 * 68) << "the second listing written";
}

}  // namespace
}  // namespace sz
