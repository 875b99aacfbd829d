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

TEST(SisFormat, LanguageTable) {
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
}

// Every condition variable with the id the phone looks up: a device
// attribute's id is its number in HALData::TAttribute, so one slip shifts
// every later name onto another attribute.
TEST(SisFormat, ConditionVariables) {
  struct Case {
    const char* name;
    std::uint32_t id;
  };
  const Case cases[] = {
      {"Manufacturer", 0}, {"ManufacturerHardwareRev", 1}, {"ManufacturerSoftwareRev", 2},
      {"ManufacturerSoftwareBuild", 3}, {"Model", 4}, {"MachineUid", 5}, {"DeviceFamily", 6},
      {"DeviceFamilyRev", 7}, {"CPU", 8}, {"CPUArch", 9}, {"CPUABI", 10}, {"CPUSpeed", 11},
      {"SystemStartupReason", 12}, {"SystemException", 13}, {"SystemTickPeriod", 14},
      {"MemoryRAM", 15}, {"MemoryRAMFree", 16}, {"MemoryROM", 17}, {"MemoryPageSize", 18},
      {"PowerGood", 19}, {"PowerBatteryGood", 20}, {"PowerBackup", 21}, {"PowerBackupGood", 22},
      {"PowerExternal", 23}, {"Keyboard", 24}, {"KeyboardDeviceKeys", 25}, {"KeyboardAppKeys", 26},
      {"KeyboardClick", 27}, {"KeyboardClickState", 28}, {"KeyboardClickVolume", 29},
      {"KeyboardClickVolumeMax", 30}, {"DisplayXPixels", 31}, {"DisplayYPixels", 32},
      {"DisplayXTwips", 33}, {"DisplayYTwips", 34}, {"DisplayColors", 35}, {"DisplayState", 36},
      {"DisplayContrast", 37}, {"DisplayContrastMax", 38}, {"Backlight", 39},
      {"BacklightState", 40}, {"Pen", 41}, {"PenX", 42}, {"PenY", 43}, {"PenDisplayOn", 44},
      {"PenClick", 45}, {"PenClickState", 46}, {"PenClickVolume", 47}, {"PenClickVolumeMax", 48},
      {"Mouse", 49}, {"MouseX", 50}, {"MouseY", 51}, {"MouseState", 52}, {"MouseSpeed", 53},
      {"MouseAcceleration", 54}, {"MouseButtons", 55}, {"MouseButtonState", 56},
      {"CaseState", 57}, {"CaseSwitch", 58}, {"CaseSwitchDisplayOn", 59},
      {"CaseSwitchDisplayOff", 60}, {"LEDs", 61}, {"LEDmask", 62}, {"IntegratedPhone", 63},
      {"DisplayBrightness", 64}, {"DisplayBrightnessMax", 65}, {"KeyboardBacklightState", 66},
      {"AccessoryPower", 67}, {"Language", 0x1000}, {"RemoteInstall", 0x1001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConditionVariable(c.name), c.id) << c.name;
    EXPECT_EQ(ConditionVariableName(c.id), c.name) << c.id;  // what dumpsis prints
  }
  EXPECT_EQ(ConditionVariable("displayxpixels"), 31);
  // HAL's own names for the two renamed attributes, attributes after
  // AccessoryPower, and names HAL never had are all unknown to the SDK tool.
  for (const char* name : {"PowerBatteryStatus", "PowerBackupStatus", "LanguageIndex",
                           "SystemDrive", "MemoryMMU", "Nothing", ""})
    EXPECT_EQ(ConditionVariable(name), -1) << name;
  EXPECT_EQ(ConditionVariableName(68), "");
}

}  // namespace
}  // namespace sz::sistest
