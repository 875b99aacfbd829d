// The option table (cli/cli_options.h) against what is written from it or
// beside it: the parser, --help, the manual page's list and the README's
// table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_options.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CliOptions, EveryListedOptionIsOneTheParserKnows) {
  for (const CliOption& option : kCliOptions) {
    SCOPED_TRACE(option.name);
    // The placeholder itself as the value: refused or not, never unknown.
    std::vector<std::string> argv{option.name};
    if (*option.value) argv.push_back(option.value);
    CliArgs args;
    Error err;
    if (!ParseCliArgs(argv, &args, &err)) {
      EXPECT_EQ(err.message.find("unknown option"), std::string::npos) << err.message;
    }
  }
}

TEST(CliOptions, HelpListsEveryOptionInOrderWithinEightyColumns) {
  const std::vector<std::string> lines = Lines(CliUsage());
  std::size_t next = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    if (next < std::size(kCliOptions) &&
        line.rfind(std::string("  ") + kCliOptions[next].name + " ", 0) == 0)
      ++next;
  }
  EXPECT_EQ(next, std::size(kCliOptions)) << "listed up to " << next << ":\n" << CliUsage();
}

// One entry written out in full: the option in bold with minus signs, its
// value in italics, `code` in bold, other hyphens left as they are.
TEST(CliOptions, ManualPageEntries) {
  const std::string manual = ManualOptions();
  std::size_t entries = 0;
  for (const std::string& line : Lines(manual)) entries += line == ".TP";
  EXPECT_EQ(entries, std::size(kCliOptions));
  const std::string want =
      ".TP\n\\fB\\-\\-from\\fR \\fIFILE.sis\\fR\n"
      "start from a theme saved before: its four screens, lines around and wallpaper; "
      "\\fB\\-\\-palette\\fR replaces single palettes and \\fB\\-\\-lines\\fR, "
      "\\fB\\-\\-wallpaper\\fR its options\n";
  EXPECT_NE(manual.find(want), std::string::npos) << manual;
}

// The README's table between its markers is what the table writes: the same
// options in the same order with the same words.
TEST(CliOptions, ReadmeTableIsTheOptionTable) {
  const std::vector<std::string> readme = Lines(test::ReadText(SZ_README));
  std::vector<std::string> table;
  bool inside = false, closed = false;
  for (const std::string& line : readme) {
    if (line.rfind("<!-- options:", 0) == 0) {
      inside = true;
    } else if (line == "<!-- end of the options -->") {
      closed = inside;
      inside = false;
    } else if (inside && line.rfind("|", 0) == 0) {
      table.push_back(line);
    }
  }
  ASSERT_TRUE(closed) << "no '<!-- options:' ... '<!-- end of the options -->' in " << SZ_README;
  const std::vector<std::string> want = Lines(ReadmeOptions());
  for (std::size_t i = 0; i < std::max(table.size(), want.size()); ++i)
    ASSERT_EQ(i < table.size() ? table[i] : "(none)", i < want.size() ? want[i] : "(none)")
        << "README row " << i << " differs: build/cli/make-cli-manual --readme prints the table";
}

// With no arguments at all the program builds nothing: the usage on stderr
// and the exit code of bad arguments. Any option asks for the work.
TEST(CliOptions, NoArgumentsPrintTheUsage) {
  const test::ToolRun run = test::RunTool(test::BuiltProgram("skinwright-cli"), {});
  EXPECT_EQ(run.exit_code, kCliBadArguments);
  EXPECT_EQ(run.err, CliUsage());
  EXPECT_EQ(run.out, "");
  std::ostringstream out, log;
  EXPECT_EQ(CliMain({}, "/nonexistent-program-folder/", out, log), kCliBadArguments);
  EXPECT_EQ(log.str(), CliUsage());
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace sz
