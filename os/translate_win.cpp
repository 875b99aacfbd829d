#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <libintl.h>

#include "os/translate.h"
#include "os/win32_win.h"

namespace sz::translate_internal {

namespace {

// The user's display language as a catalogue's code ("de"), "en" when
// Windows does not name it.
std::string DisplayLanguage() {
  wchar_t name[16];
  const LCID lcid = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (GetLocaleInfoW(lcid, LOCALE_SISO639LANGNAME, name, 16) == 0) return "en";
  return Utf8FromUtf16(name);
}

}  // namespace

void UseLanguage(const std::string& code) {
  // LANGUAGE as the program found it: a user's choice wins over Windows'.
  static const std::optional<std::string> desktop = [] {
    const char* language = std::getenv("LANGUAGE");
    return language && *language ? std::optional<std::string>(language) : std::nullopt;
  }();
  std::string chosen = code;
  if (chosen.empty()) chosen = desktop ? *desktop : DisplayLanguage();
  // libintl reads the C runtime's copy of the environment; it ignores
  // LANGUAGE under a "C" locale, which only an LC_ALL, LC_MESSAGES or LANG
  // in the environment (Wine passes its own on) can name.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && (std::string(value) == "C" || std::string(value) == "POSIX"))
      _putenv_s(name, "C.UTF-8");
  }
  _putenv_s("LANGUAGE", chosen.c_str());
}

void BindCatalogues(const std::string& folder) {
  // The wide form: the program folder may hold any letter. Always an
  // absolute folder: libintl's own handling of a relative wide one calls
  // _wgetcwd undeclared in this build.
  wbindtextdomain(kTextDomain, Utf16FromUtf8(folder).c_str());
}

}  // namespace sz::translate_internal
