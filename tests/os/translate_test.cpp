/*
 * Checks which language codes are accepted, how values are put into a text, and which catalogue
 * translated texts come from. The first two depend on their arguments alone, while Tr, SetLanguage
 * and LanguageInEffect share one language for the process. Tests that change it therefore end by
 * setting English again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/translate.h"

namespace sz {
namespace {

// Accepted here are two or three small letters, alone or with an underscore and two capitals:
// "fil" passes, "deut" and "pt_BRA" are too long.
TEST(TranslateTest, LanguageCodes) {
  struct Case {
    const char* code;
    bool valid;
  } cases[] = {
      {"de", true},  {"ru", true},   {"fil", true},  {"pt_BR", true}, {"", false},
      {"d", false},  {"deut", false}, {"DE", false}, {"pt_br", false}, {"pt-BR", false},
      {"de:ru", false}, {"../de", false}, {"pt_BRA", false}, {"de_", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLanguageCode(c.code), c.valid) << c.code;
}

TEST(TranslateTest, FillInPutsValuesWhereTheTextSays) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"Importing '{1}' into palette {2}", "Importing 'a.bmp' into palette 3"},
      {"{2} before {1}", "3 before a.bmp"},
      {"{1}{1}", "a.bmpa.bmp"},
      {"{3} has no value, {0} is none, {x} neither", "{3} has no value, {0} is none, {x} neither"},
      {"a brace at the end {", "a brace at the end {"},
      {"{1", "{1"},
      {"", ""},
  };
  // Two values are given, so {3} is out of range and stays in the text as written.
  for (const Case& c : cases) EXPECT_EQ(FillIn(c.text, {"a.bmp", "3"}), c.want) << c.text;
}

TEST(TranslateTest, AValueIsNeverReadAsAPlaceholder) {
  // Filling in takes one pass: scanning the result again would give "x and x".
  EXPECT_EQ(FillIn("{1} and {2}", {"{2}", "x"}), "{2} and x");
}

// ctest runs each test in a process of its own, so each of these asks
// for its first text before any SetLanguage, as a static table or an
// early message might.
void SetDesktopLanguage(const char* code) {
#ifdef _WIN32
  _putenv_s("LANGUAGE", code);
#else
  setenv("LANGUAGE", code, 1);
#endif
}

TEST(TranslateTest, TheFirstTextFollowsTheDesktopWithoutSetLanguage) {
  SetDesktopLanguage("de");
  EXPECT_STREQ(Tr("read"), "gelesen");
  SetLanguage("en");
  SetDesktopLanguage("en");
}

TEST(TranslateTest, ALanguageChosenAfterTheFirstTextStillApplies) {
  SetDesktopLanguage("en");
  // This lookup must come before SetLanguage, so that English is already in use when Russian is
  // chosen.
  EXPECT_STREQ(Tr("read"), "read");
  ASSERT_TRUE(SetLanguage("ru"));
  EXPECT_STREQ(Tr("read"), "прочитать");
  SetLanguage("en");
}

TEST(TranslateTest, TheLanguageInEffectIsTheCataloguesOwn) {
  struct Case {
    const char* chosen;
    const char* in_effect;
  } cases[] = {{"de", "de"}, {"ru", "ru"}, {"en", "en"}, {"fr", "en"}, {"pt_BR", "en"}};
  for (const Case& c : cases) {
    SetLanguage(c.chosen);
    EXPECT_EQ(LanguageInEffect(), c.in_effect) << c.chosen;
  }
  SetLanguage("en");
}

TEST(TranslateTest, EmptyTextIsNotTheCataloguesHeader) {
  // A gettext catalogue keeps its header under the empty text, so a plain lookup would return it.
  EXPECT_STREQ(Tr(""), "");
}

}  // namespace
}  // namespace sz
