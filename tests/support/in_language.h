// Tr in one language for a test's scope, from the catalogues the build
// compiled into the program folder (SZ_RUN_DIR; a test program lies
// elsewhere, where SetLanguage alone would find none). English again after,
// as scripts/test.sh runs every test. Header only: a test that includes it
// links sz_test_support and depends on sz_translations.
#pragma once

#include <string>

#include "os/translate.h"

namespace sz::test {

class InLanguage {
 public:
  explicit InLanguage(const std::string& code) {
    SetLanguage(code);
    translate_internal::BindCatalogues(std::string(SZ_RUN_DIR) + "/locale");
  }
  ~InLanguage() { SetLanguage("en"); }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

// Whether UTF-8 `text` holds a Cyrillic letter (U+0400..U+04FF).
inline bool HasCyrillic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if ((text[i] == '\xD0' || text[i] == '\xD1' || text[i] == '\xD2' || text[i] == '\xD3') &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
      return true;
  return false;
}

}  // namespace sz::test
