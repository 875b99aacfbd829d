// Tr in one language for a test's scope, from the catalogues the build
// copies beside the test programs (sz_test_translations, which a test
// program that includes this depends on). English again after, as
// scripts/test.sh runs every test. Header only.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "os/translate.h"

namespace sz::test {

class InLanguage {
 public:
  explicit InLanguage(const std::string& code) {
    if (!SetLanguage(code)) ADD_FAILURE() << "no language code: " << code;
  }
  ~InLanguage() { SetLanguage("en"); }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

// A test program that includes this starts in English, with SetLanguage
// called before any Tr, as the programs do: the Windows libintl, asked
// before its first binding, finds no catalogue afterwards.
class EnglishFirst : public testing::Environment {
 public:
  void SetUp() override { SetLanguage("en"); }
};
[[maybe_unused]] inline testing::Environment* const kEnglishFirst =
    testing::AddGlobalTestEnvironment(new EnglishFirst);

// Whether UTF-8 `text` holds a Cyrillic letter (U+0400..U+04FF).
inline bool HasCyrillic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if ((text[i] == '\xD0' || text[i] == '\xD1' || text[i] == '\xD2' || text[i] == '\xD3') &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
      return true;
  return false;
}

}  // namespace sz::test
