// The Qt window's language: the About box's choice, the About box in the
// language chosen, and the desktop's language reaching the window's texts
// in a process of its own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>

#include "app/form1.h"
#include "os/process.h"
#include "os/settings.h"
#include "os/translate.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz {
namespace {

using test::LoadTheme;

// What PressF1 copies out of the About box before the box is gone. If no box with a "language"
// combo came up, the list stays empty and the index stays -1, so the tests' comparisons fail.
struct AboutSeen {
  QString title, text;
  QStringList languages;
  int selected = -1;
};

// A window whose About box (F1) is looked at, then closed with `choose`
// selected (-1: as it was). The settings in `settings_path`.
AboutSeen PressF1(const std::string& work, const std::string& settings_path, int choose,
                  std::vector<QString>* messages = nullptr) {
  AboutSeen seen;
  Form1::Seams seams;
  seams.settings_path = settings_path;
  // Nothing is shown on the screen: the lambda reads the dialog where the window would run it, and
  // answers at once. It holds `seen` by reference, which is declared before the form and so
  // outlives it.
  seams.run_modal = [&](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    // Pressing F1 can bring a second box, the message after a new choice. Its text goes to
    // `messages`, and `seen` keeps what the About box held.
    if (box.objectName() != "about") {
      if (messages) messages->push_back(box.text());
      return int(QMessageBox::Ok);
    }
    seen.title = box.windowTitle();
    seen.text = box.text();
    if (auto* combo = box.findChild<QComboBox*>("language")) {
      for (int i = 0; i < combo->count(); ++i) seen.languages << combo->itemText(i);
      seen.selected = combo->currentIndex();
      // Selected before Ok is returned, so that the window finds the new choice when it gets the
      // answer. -1 must not reach the combo, where it would clear the selection.
      if (choose >= 0) combo->setCurrentIndex(choose);
    }
    return int(QMessageBox::Ok);
  };
  Form1 form(LoadTheme(work), std::string(SZ_ASSET_DIR) + "/", seams);
  QTest::keyClick(&form, Qt::Key_F1);
  return seen;
}

TEST(WindowLanguageTest, TheAboutBoxOffersEachLanguageAndRemembersTheChoice) {
  test::TempFolder work;
  // The test makes no "config" folder itself, so reading "ru" back below also shows that saving
  // works where the folder didn't exist.
  const std::string settings = work / "config/settings";
  std::vector<QString> told;
  // Index 3 is the fourth entry, Русский, which the settings file then holds as "ru".
  const AboutSeen first = PressF1(work.path(), settings, 3, &told);
  EXPECT_EQ(first.title, "About Skinwright Zorb");
  EXPECT_EQ(first.languages,
            (QStringList{"The desktop's language", "English", "Deutsch", "Русский"}));
  EXPECT_EQ(first.selected, 0);
  EXPECT_EQ(Settings::Read(settings).Value("language"), "ru");
  EXPECT_EQ(told, std::vector<QString>{"Skinwright Zorb will show Русский the next time it starts."});

  // PressF1 only appends, so the first call's message would otherwise still be here.
  told.clear();
  const AboutSeen second = PressF1(work.path(), settings, -1, &told);
  EXPECT_EQ(second.selected, 3) << "the remembered choice";
  EXPECT_TRUE(told.empty());
}

TEST(WindowLanguageTest, TheAboutBoxInGerman) {
  test::TempFolder work;
  SetLanguage("de");
  const AboutSeen seen = PressF1(work.path(), "", -1);
  // The language holds for the whole process. It is put back before the checks, which read only
  // the copied texts, so that later tests get English again.
  SetLanguage("en");
  EXPECT_EQ(seen.title, "Über Skinwright Zorb");
  EXPECT_TRUE(seen.text.contains("Arbeitsordner: " + QString::fromStdString(work.path())))
      << seen.text.toStdString();
  EXPECT_TRUE(seen.text.startsWith("Skinwright Zorb " + QString(kVersion) + "\nZorb Workshop"))
      << "the version and the makers as they are";
  // value() gives an empty string past the end, so a short list fails the check instead of
  // stopping the program.
  EXPECT_EQ(seen.languages.value(0), "Sprache des Systems");
  EXPECT_EQ(seen.languages.value(2), "Deutsch");
}

// This test program again, as the program starts: the language chosen from
// the environment alone (as main does), then the About box's title printed.
constexpr const char* kChildVariable = "SZ_LANGUAGE_CHILD";

TEST(WindowLanguageTest, PrintAboutTitleInAChild) {
  // The variable does two jobs: being set marks the child, and its value is the path of the
  // settings file.
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "run by DesktopLanguageReachesTheWindow";
  test::TempFolder work;
  SetStartLanguage({}, std::getenv(kChildVariable), ThisProgramFolder());
  std::printf("title=%s\n", PressF1(work.path(), "", -1).title.toStdString().c_str());
}

TEST(WindowLanguageTest, DesktopLanguageReachesTheWindow) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  ASSERT_FALSE(ec) << ec.message();
  test::TempFolder config;
  test::WriteText(config / "settings", "language=ru\n");
  // A path where no file is written: the child still gets its variable, but no remembered
  // language.
  const std::string none = config / "none";
  struct Case {
    const char* language;  // LANGUAGE
    const char* lc_all;
    const char* lang;
    std::string settings;
    const char* title;
  } cases[] = {
      {"de", "", "C.UTF-8", none, "Über Skinwright Zorb"},
      {"ru", "C.UTF-8", "", none, "О программе Skinwright Zorb"},
      {"de:ru", "", "C.UTF-8", none, "Über Skinwright Zorb"},
      {"fr", "", "C.UTF-8", none, "About Skinwright Zorb"},  // no catalogue: English
      {"", "", "C.UTF-8", none, "About Skinwright Zorb"},
      // gettext reads LANGUAGE only under a locale other than "C".
      {"de", "", "", none, "About Skinwright Zorb"},
      {"de", "", "C.UTF-8", config / "settings", "О программе Skinwright Zorb"},  // remembered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.lc_all + " " + c.lang + " " + c.settings);
    test::ScopedEnvironment child(kChildVariable, c.settings);
    test::ScopedEnvironment language("LANGUAGE", c.language);
    test::ScopedEnvironment lc_all("LC_ALL", c.lc_all);
    // LC_MESSAGES ranks between LC_ALL and LANG, so a value left from the tester's own environment
    // would override the case's LANG.
    test::ScopedEnvironment lc_messages("LC_MESSAGES", "");
    test::ScopedEnvironment lang("LANG", c.lang);
    // The filter keeps the child to the one printing test. Without it the child would run this
    // test too, and start children of its own.
    const test::ToolRun run =
        test::RunTool(self, {"--gtest_filter=WindowLanguageTest.PrintAboutTitleInAChild"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // A skipped test also exits with 0, so the title is the real proof. It is searched for among
    // the test runner's own output, and the line end rules out a longer title.
    EXPECT_NE(run.out.find(std::string("title=") + c.title + "\n"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace sz
