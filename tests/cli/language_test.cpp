// skinwright-cli --language: the progress lines and the usage line come in
// the language asked for, from the catalogues in the program folder; a
// language without one gives English. Nothing else changes with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
