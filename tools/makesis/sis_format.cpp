#include "tools/makesis/sis_format.h"

#include <array>
#include <cctype>

namespace sz {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Index = TLanguage number; "" where Symbian defines no code (0, 86, 95).
// SF appears twice (11 Swiss French and 48); the lookup takes the first.
constexpr std::array<std::string_view, 99> kLanguageCodes = {
    "",   "EN", "FR", "GE", "SP", "IT", "SW", "DA", "NO", "FI", "AM", "SF", "SG", "PO", "TU",
    "IC", "RU", "HU", "DU", "BL", "AU", "BF", "AS", "NZ", "IF", "CS", "SK", "PL", "SL", "TC",
    "HK", "ZH", "JA", "TH", "AF", "SQ", "AH", "AR", "HY", "TL", "BE", "BN", "BG", "MY", "CA",
    "HR", "CE", "IE", "SF", "ET", "FA", "CF", "GD", "KA", "EL", "CG", "GU", "HE", "HI", "IN",
    "GA", "SZ", "KN", "KK", "KM", "KO", "LO", "LV", "LT", "MK", "MS", "ML", "MR", "MO", "MN",
    "NN", "BP", "PA", "RO", "SR", "SI", "SO", "OS", "LS", "SH", "FS", "",   "TA", "TE", "BO",
    "TI", "CT", "TK", "UK", "UR", "",   "VI", "CY", "ZU",
};

// Condition variables that name a device attribute: the index is the id,
// which is the attribute's number in the phone's HAL (HALData::TAttribute,
// numbers fixed across OS releases). The names are the SDK makesis's: HAL's
// without the leading E, except two status attributes it calls "...Good". It
// knows the attributes up to AccessoryPower only; later ones (LanguageIndex
// onwards) are refused there, so they are refused here too.
constexpr std::array<std::string_view, 68> kHalAttributes = {
    "Manufacturer", "ManufacturerHardwareRev", "ManufacturerSoftwareRev",
    "ManufacturerSoftwareBuild", "Model", "MachineUid", "DeviceFamily", "DeviceFamilyRev", "CPU",
    "CPUArch", "CPUABI", "CPUSpeed", "SystemStartupReason", "SystemException", "SystemTickPeriod",
    "MemoryRAM", "MemoryRAMFree", "MemoryROM", "MemoryPageSize", "PowerGood",
    "PowerBatteryGood",  // HAL: EPowerBatteryStatus
    "PowerBackup",
    "PowerBackupGood",  // HAL: EPowerBackupStatus
    "PowerExternal", "Keyboard", "KeyboardDeviceKeys", "KeyboardAppKeys", "KeyboardClick",
    "KeyboardClickState", "KeyboardClickVolume", "KeyboardClickVolumeMax", "DisplayXPixels",
    "DisplayYPixels", "DisplayXTwips", "DisplayYTwips", "DisplayColors", "DisplayState",
    "DisplayContrast", "DisplayContrastMax", "Backlight", "BacklightState", "Pen", "PenX", "PenY",
    "PenDisplayOn", "PenClick", "PenClickState", "PenClickVolume", "PenClickVolumeMax", "Mouse",
    "MouseX", "MouseY", "MouseState", "MouseSpeed", "MouseAcceleration", "MouseButtons",
    "MouseButtonState", "CaseState", "CaseSwitch", "CaseSwitchDisplayOn", "CaseSwitchDisplayOff",
    "LEDs", "LEDmask", "IntegratedPhone", "DisplayBrightness", "DisplayBrightnessMax",
    "KeyboardBacklightState", "AccessoryPower",
};

}  // namespace

std::uint16_t SisFileCrc(const std::uint8_t* file, std::size_t size) {
  const std::uint16_t head = Crc16(file, kSisCrcOffset);
  return Crc16(file + kSisCrcOffset + 2, size - kSisCrcOffset - 2, head);
}

int LanguageFromCode(std::string_view code) {
  if (code.empty()) return -1;
  for (std::size_t i = 0; i < kLanguageCodes.size(); ++i) {
    if (EqualsIgnoringCase(kLanguageCodes[i], code)) return static_cast<int>(i);
  }
  return -1;
}

std::string_view LanguageCode(int language) {
  if (language < 0 || language >= static_cast<int>(kLanguageCodes.size())) return {};
  return kLanguageCodes[static_cast<std::size_t>(language)];
}

std::string LanguageCodeList() {
  std::string s;
  for (std::size_t i = 1; i < kLanguageCodes.size(); ++i) {
    if (kLanguageCodes[i].empty()) continue;
    if (!s.empty()) s += ' ';
    s += kLanguageCodes[i];
  }
  return s;
}

std::int64_t ConditionVariable(std::string_view name) {
  for (std::size_t i = 0; i < kHalAttributes.size(); ++i) {
    if (EqualsIgnoringCase(kHalAttributes[i], name)) return static_cast<std::int64_t>(i);
  }
  if (EqualsIgnoringCase(name, "Language")) return kVarLanguage;
  if (EqualsIgnoringCase(name, "RemoteInstall")) return kVarRemoteInstall;
  return -1;
}

std::string_view ConditionVariableName(std::uint32_t id) {
  if (id < kHalAttributes.size()) return kHalAttributes[id];
  if (id == kVarLanguage) return "Language";
  if (id == kVarRemoteInstall) return "RemoteInstall";
  return {};
}

}  // namespace sz
