// "Save SIS as..." over a file another program holds open without sharing
// it (share mode 0): Windows neither replaces nor renames such a file, so the
// save fails, says why, and the file stays as it was.
// Without GDI: its macros (SRCCOPY, CLR_INVALID) would stand in for the
// raster names of that spelling the export's headers declare.
#define NOGDI
#include <windows.h>

#include <gtest/gtest.h>

#include "os/win32_win.h"
#include "tests/export/save_as_kit.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

TEST(SaveAsRefused, OverAFileHeldOpenWithoutSharing) {
  const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  test::TempFolder work, elsewhere;
  const std::string dest = elsewhere / "theme.sis";
  test::WriteBytes(dest, theirs);
  const HANDLE held = ::CreateFileW(Utf16FromUtf8(dest).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << ::GetLastError();
  const ExportResult result = test::SaveAsFrom(work, dest);
  // What the holder reads is what was there.
  char read[16] = {};
  DWORD n = 0;
  EXPECT_TRUE(::ReadFile(held, read, sizeof read, &n, nullptr));
  EXPECT_EQ(Bytes(read, read + n), theirs);
  ::CloseHandle(held);
  test::ExpectSaveAsRefused(result, work, dest, "it is open in another program", theirs);
}

}  // namespace
}  // namespace sz
