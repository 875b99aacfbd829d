#include <gtest/gtest.h>

#include <string>

#include "os/translate.h"

namespace sz {
namespace {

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
  for (const Case& c : cases) EXPECT_EQ(FillIn(c.text, {"a.bmp", "3"}), c.want) << c.text;
}

TEST(TranslateTest, AValueIsNeverReadAsAPlaceholder) {
  EXPECT_EQ(FillIn("{1} and {2}", {"{2}", "x"}), "{2} and x");
}

// A text looked up before the language is chosen (a static's, a test's)
// never keeps a later choice from showing. The build copies the catalogues
// beside this program.
TEST(TranslateTest, ALookUpBeforeSetLanguageKeepsNoLaterLanguageAway) {
  EXPECT_STREQ(Tr("About Skinwright Zorb"), "About Skinwright Zorb");
  SetLanguage("de");
  EXPECT_STREQ(Tr("About Skinwright Zorb"), "Über Skinwright Zorb");
  SetLanguage("en");
  EXPECT_STREQ(Tr("About Skinwright Zorb"), "About Skinwright Zorb");
}

TEST(TranslateTest, EmptyTextIsNotTheCataloguesHeader) {
  EXPECT_STREQ(Tr(""), "");
}

}  // namespace
}  // namespace sz
