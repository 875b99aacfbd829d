// Which language the window shows: --language, else the choice remembered
// from the About box, else the desktop's; the languages the About box
// offers, and what choosing one there keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/form_logic.h"
#include "os/process.h"
#include "os/translate.h"
#include "tests/form/form_fixture.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using test::FormLogicTest;
using test::LoadTheme;
using test::TempFolder;

// An empty file at `path` under `folder`, its folders made.
void Touch(const TempFolder& folder, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(folder / path).parent_path());
  test::WriteText(folder / path, "");
}

const std::vector<LanguageChoice> kOffered = {
    {"", "The desktop's language"}, {"en", "English"}, {"de", "Deutsch"}, {"ru", "Русский"}};

TEST(StartLanguageTest, TheOptionThenTheRememberedChoiceThenTheDesktops) {
  struct Case {
    const char* option;
    const char* remembered;
    const char* want;
  } cases[] = {
      {"de", "ru", "de"},     // the option wins
      {"fr", "ru", "fr"},     // any code: one without a catalogue shows English
      {"", "ru", "ru"},       // remembered
      {"", "en", "en"},
      {"", "", ""},           // the desktop's
      {"", "fr", ""},         // remembered, but no catalogue of it now
      {"", "../de", ""},      // not a language at all
      {"", "Deutsch", ""},
      {"DE", "ru", "ru"},     // a bad option counts as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " / " + c.remembered);
    EXPECT_EQ(StartLanguage(c.option, c.remembered, kOffered), c.want);
  }
}

TEST(StartLanguageTest, TheCommandLineNamesTheLanguageAndTheFileApart) {
  struct Case {
    std::vector<std::string> args;
    const char* language;
    const char* file;
    bool error;
  } cases[] = {
      {{}, "", "", false},
      {{"--language", "de"}, "de", "", false},
      {{"--language=ru", "a.sis"}, "ru", "a.sis", false},
      {{"a.sis", "--language", "de"}, "de", "a.sis", false},
      {{"--language", "de", "тема ü.sis", "b.bmp"}, "de", "тема ü.sis", false},
      {{"--", "--language", "de"}, "", "--language", false},  // after "--", names only
      {{"--language"}, "", "", true},
      {{"--language", "../de", "a.sis"}, "", "a.sis", true},
      {{"--language="}, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + c.file);
    const ProgramOptions options = ParseProgramOptions(c.args);
    EXPECT_EQ(options.language, c.language);
    EXPECT_EQ(options.file, c.file);
    EXPECT_EQ(!options.bad.empty(), c.error) << options.bad;
  }
  EXPECT_EQ(ParseProgramOptions({"--language", "x y"}).bad, "--language x y");
  EXPECT_EQ(BadOptionMessage("--language x y"),
            "Skinwright Zorb can't start with '--language x y': a language code such as de or "
            "pt_BR must follow --language.");
  const std::string root = std::filesystem::current_path().root_path().string();
  EXPECT_EQ(FileToOpen({"--language", "de", root + "t.sis"}, root + "home"), root + "t.sis");
}

// A bad --language is an error box before anything else; no window.
TEST(StartLanguageTest, ABadOptionIsToldAndNothingStarts) {
  struct Host : ProgramHost {
    void ShowStartFailure(const Message& failure) override { events.push_back(failure.text); }
    void ShowWindow(std::unique_ptr<Theme>, const std::string&) override { events.push_back("window"); }
    void ShowNotice(const Message&) override { events.push_back("notice"); }
    void OpenFile(const std::string&) override { events.push_back("open"); }
    int RunUntilClosed() override { return 0; }
    std::vector<std::string> events;
  } host;
  TempFolder user;
  EXPECT_EQ(RunProgram(host, "/nonexistent-program-folder", {"a.sis", "--language", "deutsch"},
                       user.path()),
            2);
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_NE(host.events[0].find("'--language deutsch'"), std::string::npos) << host.events[0];
}

// The catalogues in the program folder, each named in its own language;
// a folder that is no language or holds no catalogue is not one.
TEST(LanguageChoicesTest, EachCatalogueNamedInItsOwnLanguageAfterTheDesktopsAndEnglish) {
  TempFolder program;
  for (const char* code : {"ru", "de", "pt_BR", "xx"})
    Touch(program, std::string("locale/") + code + "/LC_MESSAGES/skinwright-zorb.mo");
  Touch(program, "locale/fr/LC_MESSAGES/other.mo");
  Touch(program, "locale/Deutsch/LC_MESSAGES/skinwright-zorb.mo");
  std::vector<std::string> listed;
  for (const LanguageChoice& choice : LanguageChoices(program.path()))
    listed.push_back(choice.code + "=" + choice.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"=The desktop's language", "en=English",
                                              "de=Deutsch", "pt_BR=Português (Brasil)",
                                              "ru=Русский", "xx=xx"}));
  TempFolder bare;
  EXPECT_EQ(LanguageChoices(bare.path()).size(), 2u) << "the desktop's and English";
}

// The program's start, as main does it: the language reaches the texts.
TEST(StartLanguageTest, SetStartLanguageReachesTheTexts) {
  TempFolder config;
  const std::string settings = config / "settings";
  const std::string folder = ThisProgramFolder();  // the build copies the catalogues here
  test::WriteText(settings, "language=ru\n");
  EXPECT_EQ(SetStartLanguage({}, settings, folder), "ru");
  EXPECT_STREQ(Tr(kAboutTitle), "О программе Skinwright Zorb");
  EXPECT_EQ(SetStartLanguage({"-platform", "offscreen", "--language", "de"}, settings, folder), "de");
  EXPECT_STREQ(Tr(kAboutTitle), "Über Skinwright Zorb");
  EXPECT_NE(AboutMessage("/w/").text.find("Arbeitsordner: /w/"), std::string::npos);
  SetLanguage("en");
  EXPECT_STREQ(Tr(kAboutTitle), "About Skinwright Zorb");
}

// Choosing in the About box keeps the choice and the file's other lines,
// and says when it shows; the same choice again writes nothing.
TEST_F(FormLogicTest, ALanguageChosenInTheAboutBoxIsRemembered) {
  TempFolder program;
  for (const char* code : {"de", "ru"})
    Touch(program, std::string("locale/") + code + "/LC_MESSAGES/skinwright-zorb.mo");
  const std::string path = folder_ / "config/settings";
  Touch(folder_, "config/settings");
  test::WriteText(path, "# mine\nphone-colours=off\n");
  auto start = [&] {
    FormLogic::Seams seams;
    seams.settings_path = path;
    seams.language_folder = program.path();
    return std::make_unique<FormLogic>(LoadTheme(folder_.path()), view_, seams);
  };
  auto first = start();
  view_.about_answer = 2;  // Deutsch
  first->ShowAbout();
  ASSERT_EQ(view_.abouts.size(), 1u);
  EXPECT_EQ(view_.abouts[0].chosen, 0) << "the desktop's, nothing remembered";
  EXPECT_EQ(view_.abouts[0].languages.size(), 4u);
  EXPECT_EQ(view_.abouts[0].message.text, AboutMessage(folder_.path()).text);
  EXPECT_EQ(test::ReadText(path), "# mine\nphone-colours=off\nlanguage=de\n");
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_EQ(view_.messages[1].text, "Skinwright Zorb will show Deutsch the next time it starts.");

  auto second = start();
  view_.about_answer = -1;
  second->ShowAbout();
  EXPECT_EQ(view_.abouts[1].chosen, 2) << "remembered";
  EXPECT_EQ(view_.messages.size(), 3u) << "nothing chosen, nothing told";
  view_.about_answer = 2;
  second->ShowAbout();
  EXPECT_EQ(view_.messages.size(), 4u) << "the same choice again: nothing told";
  view_.about_answer = 0;
  second->ShowAbout();
  EXPECT_EQ(test::ReadText(path), "# mine\nphone-colours=off\n") << "the desktop's: no key";
  EXPECT_EQ(view_.messages.back().text,
            "Skinwright Zorb will show the desktop's language the next time it starts.");
}

}  // namespace
}  // namespace sz
