// The test kit's languages: a test in another language, and the languages
// a test goes through. The catalogues are the build's, copied beside the
// test programs (sz_test_translations, which such a test program depends
// on) into the locale/ folder where SetLanguage looks. Header only.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/process.h"
#include "os/translate.h"

namespace sz::test {

// "en" first, then each code with a catalogue beside the test programs, in
// name order: a new po/<code>.po is tested without a word changed here.
inline std::vector<std::string> BuiltLanguages() {
  std::vector<std::string> codes = {"en"};
  for (const std::string& code : CatalogueLanguages(ThisProgramFolder())) codes.push_back(code);
  return codes;
}

// Tr speaks `code` while the scope lives; English again after, as
// scripts/test.sh runs every test. Fails the test when `code`'s catalogue
// is not the one in effect.
class InLanguage {
 public:
  explicit InLanguage(const std::string& code) {
    if (!SetLanguage(code)) ADD_FAILURE() << "no language code: " << code;
    if (code != "en")
      EXPECT_EQ(LanguageInEffect(), code)
          << code << ": its catalogue is not in effect (" << ThisProgramFolder() << "locale)";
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
