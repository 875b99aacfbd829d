// skinwright-cli --language: the progress lines, the messages and --help come
// in the language asked for, from the catalogues in the program folder; a
// language without one gives English. Standard output and the exit codes
// never change with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "os/translate.h"
#include "os/utf8_path.h"
#include "pictures/bmp_write.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

// The first line of `text` that starts with `start`, or "".
std::string LineStarting(const std::string& text, const std::string& start) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind(start, 0) == 0) return line;
    at = end + 1;
  }
  return "";
}

struct Case {
  const char* language;
  const char* importing;  // the start of the progress line for palette 1
  const char* usage;      // --help's first line
};

const Case kCases[] = {
    {"de", "Importiere '", "Aufruf: skinwright-cli [Optionen]"},
    {"ru", "Импортирую «", "Использование: skinwright-cli [параметры]"},
    {"en", "Importing '", "Usage: skinwright-cli [options]"},
    {"fr", "Importing '", "Usage: skinwright-cli [options]"},  // no catalogue
};

TEST(CliLanguageTest, ProgressLinesComeInTheLanguageAskedFor) {
  test::TempFolder dir;
  // A picture that is not there: the progress line, then the failure,
  // before any export.
  const std::string missing = dir.path() + "missing.bmp";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    const test::ToolRun run =
        test::RunTool(test::BuiltProgram("skinwright-cli"),
                      {"--language", c.language, "--palette", "1=" + missing, "--work-folder",
                       dir.path() + "work"});
    EXPECT_EQ(run.exit_code, 3) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string line = LineStarting(run.err, c.importing);
    EXPECT_NE(line, "") << run.err;
    // The name as given and the palette's number are in it, whatever the language.
    EXPECT_NE(line.find(test::InPlatformSeparators(missing)), std::string::npos) << line;
    EXPECT_NE(line.find(" 1 ("), std::string::npos) << line;
  }
}

TEST(CliLanguageTest, UsageLineComesInTheLanguageAskedFor) {
  for (const Case& c : kCases) {
    const test::ToolRun run =
        test::RunTool(test::BuiltProgram("skinwright-cli"), {"--help", "--language", c.language});
    EXPECT_EQ(run.exit_code, 0) << c.language;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.usage) << c.language;
  }
}

// What a user meets most, in full: nothing of the English is left but the
// names, and the exit code is the one English gets.
TEST(CliLanguageTest, FailuresReadWhollyInTheLanguageAskedFor) {
  test::TempFolder dir;
  const std::string truncated = dir.path() + "cut.bmp";
  Bytes bmp = EncodeBmp24(Image::Make(4, 4, Rgb(1, 2, 3)));
  bmp.resize(60);
  test::WriteBytes(truncated, bmp);
  const std::string huge = dir.path() + "huge.bmp";
  test::WriteBytes(huge, EncodeBmp24Headers(70000, 10));
  const std::string bad_sis = dir.path() + "bad.sis";
  test::WriteText(bad_sis, "0123456789");
  const std::string folder = dir.path() + "a folder";
  std::filesystem::create_directory(PathFromUtf8(folder));
  const std::string work = dir.path() + "work";

  struct Failure {
    std::vector<std::string> args;
    std::string name;  // as the message names it
    int exit_code;
    const char* en;
    const char* de;
    const char* ru;
  };
  const Failure failures[] = {
      {{"--palette", "1=" + truncated}, truncated, 3,
       "Couldn't read '{1}': file is truncated",
       "'{1}' konnte nicht gelesen werden: die Datei ist abgeschnitten",
       "Не удалось прочитать «{1}»: файл обрезан"},
      {{"--palette", "1=" + huge}, huge, 3,
       "Couldn't read '{1}': picture is too large (70000 x 10 pixels)",
       "'{1}' konnte nicht gelesen werden: das Bild ist zu groß (70000 x 10 Pixel)",
       "Не удалось прочитать «{1}»: изображение слишком большое (70000 x 10 пикселей)"},
      {{"--from", bad_sis}, bad_sis, 3,
       "Couldn't open '{1}': it is not a readable installation file (too short for a SIS "
       "file (10 bytes))",
       "'{1}' konnte nicht geöffnet werden: es ist keine lesbare Installationsdatei (zu kurz "
       "für eine SIS-Datei (10 Byte))",
       "Не удалось открыть «{1}»: это не читаемый установочный файл (слишком короткий для "
       "файла SIS (10 байт))"},
      {{"--preview", folder}, folder, 4,
       "Couldn't save '{1}': it is a folder",
       "'{1}' konnte nicht gespeichert werden: es ist ein Ordner",
       "Не удалось сохранить «{1}»: это папка"},
      // Said before --language is reached in the arguments' order.
      {{"--stamp", "9"}, "--stamp 9", 2,
       "Couldn't use '{1}': the palette must be 1 to 4",
       "'{1}' konnte nicht verwendet werden: die Palette muss 1 bis 4 sein",
       "Не удалось использовать «{1}»: палитра должна быть от 1 до 4"},
  };
  for (const Failure& f : failures) {
    const std::string name = f.name.rfind("--", 0) == 0 ? f.name : test::InPlatformSeparators(f.name);
    for (const auto& [language, text] :
         {std::pair{"en", f.en}, std::pair{"de", f.de}, std::pair{"ru", f.ru}}) {
      SCOPED_TRACE(std::string(language) + " " + f.name);
      std::vector<std::string> args = f.args;
      for (const std::string& more : {"--quiet", "--work-folder", work.c_str(), "--language", language})
        args.push_back(more);
      const test::ToolRun run = test::RunTool(test::BuiltProgram("skinwright-cli"), args);
      EXPECT_EQ(run.exit_code, f.exit_code);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, FillIn(text, {name}) + "\n");
    }
  }
}

// Standard output is for programs: the same in every language.
TEST(CliLanguageTest, StandardOutputIsTheSameInEveryLanguage) {
  test::TempFolder dir;
  const std::string work = dir.path() + "work";
  std::string english;
  for (const char* language : {"en", "de", "ru"}) {
    SCOPED_TRACE(language);
    const test::ToolRun run =
        test::RunTool(test::BuiltProgram("skinwright-cli"),
                      {"--language", language, "--wallpaper", "2", "--work-folder", work});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    if (english.empty()) english = run.out;
    EXPECT_EQ(run.out, english);
    EXPECT_NE(run.out.find("skinwright.sis"), std::string::npos) << run.out;
  }
}

TEST(CliLanguageTest, ACodeThatIsNoLanguageIsRefused) {
  for (const char* code : {"", "de/ru", "../de", "DE"}) {
    const test::ToolRun run =
        test::RunTool(test::BuiltProgram("skinwright-cli"), {"--language", code, "--help"});
    EXPECT_EQ(run.exit_code, 2) << code;
    EXPECT_NE(run.err.find("expected a language code"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace sz
