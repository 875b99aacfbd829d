#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <libintl.h>

#include "os/translate.h"

namespace sz::translate_internal {

void UseLanguage(const std::string& code) {
  // The desktop's LANGUAGE, as the program found it, so "" can restore it.
  static const std::optional<std::string> desktop = [] {
    const char* language = std::getenv("LANGUAGE");
    return language ? std::optional<std::string>(language) : std::nullopt;
  }();
  std::setlocale(LC_MESSAGES, "");
  if (code.empty()) {
    if (desktop) {
      setenv("LANGUAGE", desktop->c_str(), 1);
    } else {
      unsetenv("LANGUAGE");
    }
    return;
  }
  // glibc ignores LANGUAGE while the messages' locale is "C" (no locale
  // set, or the named one is not installed); C.UTF-8 is built into glibc.
  const char* now = std::setlocale(LC_MESSAGES, nullptr);
  if (now == nullptr || std::strcmp(now, "C") == 0 || std::strcmp(now, "POSIX") == 0)
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  setenv("LANGUAGE", code.c_str(), 1);
}

void BindCatalogues(const std::string& folder) {
  bindtextdomain(kTextDomain, folder.c_str());
  // The C library's own texts (strerror's reasons) follow LANGUAGE too: in
  // UTF-8, as ours, never transliterated to the "C" character set.
  bind_textdomain_codeset("libc", "UTF-8");
}

}  // namespace sz::translate_internal
