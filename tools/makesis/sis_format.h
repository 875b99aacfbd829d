// Constants of the EPOC Release 6 installation file (.sis) shared by the
// writer, the reader and the package-script parser, and the two checksums.
//
// Layout, all little-endian, no padding; blocks point at each other with
// absolute offsets and come in this order:
//   header (100 bytes) | languages (2 per language) | package lines (records,
//   last script line first) | requisites | capabilities | component-name
//   table + all strings | file data (one zlib stream per file and language).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/common/epoc_checksum.h"

namespace sz {

constexpr std::uint32_t kSisUid2Er6 = 0x10003A12;  // UTF-16 strings, installer 200
constexpr std::uint32_t kSisUid2Er5 = 0x1000006D;  // narrow strings, installer 100 (read-only)
constexpr std::uint32_t kSisUid3 = 0x10000419;
constexpr std::uint32_t kSisInstallerVersion = 200;
constexpr std::size_t kSisHeaderSize = 0x64;

// Header offsets that readers and tests refer to.
constexpr std::size_t kSisCrcOffset = 0x10;
constexpr std::size_t kSisMaxSpaceOffset = 0x50;

// Header option flags.
constexpr std::uint16_t kSisOptUnicode = 0x0001;
constexpr std::uint16_t kSisOptDistributable = 0x0002;
constexpr std::uint16_t kSisOptNoCompress = 0x0008;
constexpr std::uint16_t kSisOptShutdownApps = 0x0010;

// Package types (header 0x26).
enum SisType : std::uint16_t {
  kSisTypeApp = 0, kSisTypeSystem = 1, kSisTypeOption = 2,
  kSisTypeConfig = 3, kSisTypePatch = 4, kSisTypeUpgrade = 5,
};

// Record types of the package-line block.
enum SisRecordType : std::uint32_t {
  kRecFile = 0, kRecLanguageFile = 1, kRecOptions = 2,
  kRecIf = 3, kRecElseIf = 4, kRecElse = 5, kRecEndIf = 6,
};

// File types of a file record.
enum SisFileType : std::uint32_t {
  kFileStandard = 0, kFileText = 1, kFileComponent = 2,
  kFileRun = 3, kFileNull = 4, kFileMime = 5,
};

// File details: FT buttons, FR run moments and FR/FM close/wait flags.
constexpr std::uint32_t kTextContinue = 0, kTextSkip = 1, kTextAbort = 2, kTextExit = 3;
constexpr std::uint32_t kRunInstall = 0, kRunRemove = 1, kRunBoth = 2;
constexpr std::uint32_t kRunSendEnd = 0x100, kRunWaitEnd = 0x200;

// Condition expression node types (IF/ELSEIF records).
enum SisExprType : std::uint32_t {
  kExprEqual = 0, kExprNotEqual = 1, kExprGreater = 2, kExprLess = 3,
  kExprGreaterEqual = 4, kExprLessEqual = 5, kExprAnd = 6, kExprOr = 7,
  kExprExists = 8, kExprDevCap = 9, kExprAppCap = 10, kExprNot = 11,
  kExprString = 12, kExprVariable = 13, kExprNumber = 14,
};
constexpr std::uint32_t kVarLanguage = 0x1000;
constexpr std::uint32_t kVarRemoteInstall = 0x1001;
constexpr std::uint32_t kVarOptionBase = 0x2000;  // optionN is 0x2000 + N

// CRC of a whole SIS file but its own two bytes at 0x10. `size` >= 0x12.
std::uint16_t SisFileCrc(const std::uint8_t* file, std::size_t size);

// Two-letter package-script language codes and Symbian TLanguage numbers.
// Returns -1 for an unknown code; the match ignores case.
int LanguageFromCode(std::string_view code);
// "EN" for 1; an empty string for numbers with no code.
std::string_view LanguageCode(int language);
// Every code in number order, for the "unknown language" message.
std::string LanguageCodeList();

// Names of the condition variables (HAL attributes, Language, RemoteInstall);
// -1 when unknown. optionN is handled by the parser.
std::int64_t ConditionVariable(std::string_view name);
std::string_view ConditionVariableName(std::uint32_t id);

}  // namespace sz
