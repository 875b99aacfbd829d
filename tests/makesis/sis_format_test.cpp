// Checksums and code tables of the SIS format.
#include "tests/makesis/sis_test_util.h"

namespace sz::sistest {
namespace {

TEST(SisFormat, Crc16IsXmodem) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x31C3);
  // Single bytes give the table: it starts 0000 1021 2042 ... and ends ... 0ED1 1EF0.
  const std::uint8_t one[] = {1}, two[] = {2}, last[] = {0xFF}, before[] = {0xFE};
  EXPECT_EQ(Crc16(one, 1), 0x1021);
  EXPECT_EQ(Crc16(two, 1), 0x2042);
  EXPECT_EQ(Crc16(before, 1), 0x0ED1);
  EXPECT_EQ(Crc16(last, 1), 0x1EF0);
  // Chaining: a CRC continued over a second piece equals one pass.
  const auto* p = reinterpret_cast<const std::uint8_t*>(check.data());
  EXPECT_EQ(Crc16(p + 4, 5, Crc16(p, 4)), 0x31C3);
}

TEST(SisFormat, UidChecksumVectors) {
  struct Case {
    std::uint32_t uid1, uid2, uid3, uid4;
  };
  const Case cases[] = {
      {0x10000037, 0x10000042, 0x00000000, 0x47396439},  // MBM file
      {0x1020666A, 0x1000006D, 0x10000419, 0x4B350811},  // ER5 SIS
      {0x1020666A, 0x10003A12, 0x10000419, 0x0F779E8A},  // our package
      {0x0000007B, 0x10003A12, 0x10000419, 0xD9D4C91A},  // an SDK test file
  };
  for (const Case& c : cases) EXPECT_EQ(UidChecksum(c.uid1, c.uid2, c.uid3), c.uid4) << std::hex << c.uid1;
}

TEST(SisFormat, LanguageAndVariableTables) {
  struct Case {
    const char* code;
    int number;
  };
  // Ends of each run of the table, the first SF winning, and case folding.
  const Case cases[] = {{"EN", 1},  {"fr", 2},  {"TH", 33}, {"AF", 34}, {"SF", 11}, {"FS", 85},
                        {"TA", 87}, {"UR", 94}, {"VI", 96}, {"ZU", 98}, {"XX", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(LanguageFromCode(c.code), c.number) << c.code;
  EXPECT_EQ(LanguageCode(48), "SF");
  EXPECT_EQ(LanguageCode(86), "");
  EXPECT_EQ(ConditionVariable("manufacturer"), 0);
  EXPECT_EQ(ConditionVariable("MachineUid"), 5);
  EXPECT_EQ(ConditionVariable("ClipboardDrive"), 0x59);
  EXPECT_EQ(ConditionVariable("Language"), 0x1000);
  EXPECT_EQ(ConditionVariable("RemoteInstall"), 0x1001);
  EXPECT_EQ(ConditionVariable("Nothing"), -1);
}

}  // namespace
}  // namespace sz::sistest
