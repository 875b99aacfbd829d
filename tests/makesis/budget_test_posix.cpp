// dumpsis on the attack campaign's files under a memory cap: each one lists
// with 64 MB to spare, though reading every record's data at its claimed
// size would take gigabytes (records sharing one block, a block inflating
// to 96 MB).
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/address_limit_posix.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_kit.h"
#include "tools/makesis/commands.h"

namespace sz {
namespace {

constexpr std::uint64_t kHeadroom = std::uint64_t{64} << 20;

TEST(DumpsisBudget, HostileFilesAreListedWithin64Megabytes) {
  if (!test::kAddressLimitWorks) GTEST_SKIP() << "no address-space cap under this sanitizer";
  test::TempFolder dir;
  for (const hostile::Bomb& bomb : hostile::Bombs(std::uint64_t{96} << 20)) {
    test::WriteBytes(dir / "b.sis", bomb.sis);
    const int rc = test::RunWithAddressLimit(kHeadroom, [&] {
      std::ostringstream out;
      const int code = RunDumpsis({dir / "b.sis"}, out);
      const bool listed = out.str().find("Package lines (") != std::string::npos;
      return code == 0 && listed ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << bomb.name << " (1: refused, -1: died)";
  }
}

// A block that does not inflate to its recorded size is still found, and
// extraction writes each file from its own block.
TEST(DumpsisBudget, BlocksAreCheckedAndExtractedOneAtATime) {
  test::TempFolder dir;
  const Bytes text = {'h', 'i'};
  std::vector<hostile::SisBlock> blocks = {hostile::Compressed(text)};
  test::WriteBytes(dir / "ok.sis", hostile::RawSis({{"a", "c:\\a.txt", 0}, {"a", "c:\\b.txt", 0}}, blocks));
  blocks[0].original = 3;
  test::WriteBytes(dir / "bad.sis", hostile::RawSis({{"a", "c:\\a.txt", 0}}, blocks));
  std::ostringstream out;
  EXPECT_EQ(RunDumpsis({"-x", dir / "x", dir / "ok.sis"}, out), 0) << out.str();
  EXPECT_TRUE(test::ReadBytes(dir / "x/000.a.txt") == text);
  EXPECT_TRUE(test::ReadBytes(dir / "x/001.b.txt") == text);
  out.str("");
  EXPECT_EQ(RunDumpsis({dir / "bad.sis"}, out), 1);
  EXPECT_EQ(out.str(), "error: Couldn't read '" + dir / "bad.sis" +
                           "': record 0: data of language 0: inflates to 2 bytes, not 3\n");
}

}  // namespace
}  // namespace sz
