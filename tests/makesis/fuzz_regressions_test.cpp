// Inputs the fuzzers found faults with, kept after the fix (the files are in
// tests/data/fuzz-regressions/makesis/): each must be refused cleanly, in
// the words the fix chose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_kit.h"
#include "tools/makesis/pkg_parser.h"
#include "tools/makesis/unicode.h"

namespace sz {
namespace {

const std::string kRegressions = std::string(SZ_TEST_DATA) + "/fuzz-regressions/makesis/";

// Conditions chained or nested past every reader's depth: the parser took
// them, and the installation file written from them was one our own reader
// refused. Now the parser refuses them, pointing at the operator (or the
// parenthesis) that went too deep.
TEST(PkgParserFuzzRegressions, DeepConditionsAreRefused) {
  struct Case {
    const char* file;
    int column;  // where the refusal points in the IF line, from 1
  };
  const Case cases[] = {
      {"condition_and_chain.pkg", 768},
      {"condition_or_chain.pkg", 705},
      {"condition_parentheses.pkg", 68},
      {"condition_not_chain.pkg", 1008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes raw = test::ReadBytes(kRegressions + c.file);
    ASSERT_FALSE(raw.empty());
    std::u16string text;
    Package pkg;
    PkgDiagnostic diag;
    ASSERT_TRUE(DecodePackageScript(raw, &text, &diag));
    EXPECT_FALSE(ParsePackageScript(text, &pkg, &diag));
    EXPECT_EQ(diag.errors, std::vector<std::string>{"condition nested more than 64 levels deep"});
    EXPECT_EQ(diag.pos.line, 3);
    EXPECT_EQ(diag.pos.column, c.column);
  }
}

// Text of nothing but bad sequences: every one of them had its reason worded
// and thrown away, so a few kilobytes took the fuzzer's whole time budget.
// The result is the same as ever: the first bad sequence named, and one
// replacement character for each.
TEST(UnicodeFuzzRegressions, BadTextNamesTheFirstBadSequence) {
  struct Case {
    const char* file;
    std::size_t replacements;  // U+FFFD in the lenient result
    std::string reason;
  };
  const Case cases[] = {
      {"bad_utf8_bytes.txt", 4096, "invalid UTF-8 byte 0x80 at offset 0"},
      {"lone_utf16_surrogates.txt", 2048, "unpaired UTF-16 surrogate at offset 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes raw = test::ReadBytes(kRegressions + c.file);
    ASSERT_FALSE(raw.empty());
    std::u16string text;
    DecodeFailure fail;
    EXPECT_FALSE(DecodeUnicodeText(raw, false, &text, &fail));
    EXPECT_EQ(fail.reason, c.reason);
    EXPECT_EQ(fail.unit_index, 0u);
    EXPECT_EQ(text, std::u16string(c.replacements, u'\uFFFD'));
    Bytes le;
    EXPECT_FALSE(ConvertTextToUtf16Le(raw, &le, &fail));
    EXPECT_EQ(fail.reason, c.reason);
  }
}

}  // namespace
}  // namespace sz
