#include "os/settings.h"

#include "os/win32_win.h"

namespace sz {

std::string UserSettingsPath() {
  // The roaming application data folder: choices follow the user.
  const DWORD size = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (size == 0) return "";
  std::wstring folder(size, L'\0');
  folder.resize(::GetEnvironmentVariableW(L"APPDATA", folder.data(), size));
  if (folder.empty()) return "";
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return Utf8FromUtf16(folder + L"Skinwright Zorb\\settings");
}

}  // namespace sz
