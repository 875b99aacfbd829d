// The languages a test runs the window in: English and every language whose
// catalogue the build compiled into the run folder, so a new po/<code>.po is
// tested without a word changed here. Header only: a test that includes it
// links sz_os (the translations) and has SZ_RUN_DIR from the test kit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "os/translate.h"
#include "os/utf8_path.h"
#include "tests/support/test_kit.h"

namespace sz::test {

// The run folder's catalogues: SetLanguage looks beside the running
// program, and a test program lives outside the run folder.
inline std::string BuiltCatalogues() { return std::string(SZ_RUN_DIR) + "/locale"; }

// "en" first, then each code with a built catalogue, in name order.
inline std::vector<std::string> BuiltLanguages() {
  std::vector<std::string> codes;
  std::error_code ec;
  const std::filesystem::path folder = PathFromUtf8(BuiltCatalogues());
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string code = Utf8FromPath(it->path().filename());
    std::error_code ignored;
    if (code != "en" && std::filesystem::is_regular_file(
                            it->path() / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo"), ignored))
      codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  codes.insert(codes.begin(), "en");
  return codes;
}

// One entry of `code`'s built catalogue, to see that it is in effect: its
// first message with a translation of one form and no context, as
// {english, translation}; empty for English or a catalogue without one.
// A .mo file: magic 0x950412de, revision, count N, then the offsets of two
// tables of N {length, offset} pairs (originals, translations), all 32-bit
// in the writer's byte order; entry 0 is the header.
inline std::pair<std::string, std::string> CatalogueSample(const std::string& code) {
  if (code == "en") return {};
  const Bytes mo = ReadBytes(BuiltCatalogues() + "/" + code + "/LC_MESSAGES/" + kTextDomain + ".mo");
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    if (at + 4 > mo.size()) return 0;
    return std::uint32_t(mo[at]) | std::uint32_t(mo[at + 1]) << 8 | std::uint32_t(mo[at + 2]) << 16 |
           std::uint32_t(mo[at + 3]) << 24;
  };
  auto text = [&](std::uint32_t table, std::uint32_t i) -> std::string {
    const std::uint32_t length = u32(table + 8 * i), offset = u32(table + 8 * i + 4);
    if (std::size_t(offset) + length > mo.size()) return {};
    return std::string(mo.begin() + offset, mo.begin() + offset + length);
  };
  if (u32(0) != 0x950412de) return {};
  const std::uint32_t count = u32(8), originals = u32(12), translations = u32(16);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string english = text(originals, i), translated = text(translations, i);
    if (english.empty() || translated.empty() || english == translated) continue;
    if (english.find_first_of(std::string("\0\4", 2)) != std::string::npos) continue;
    return {english, translated};
  }
  return {};
}

// Tr speaks `code`, from the run folder's catalogues, while the scope
// lives; English again after. Fails the test when the catalogue is not in
// effect.
class LanguageScope {
 public:
  explicit LanguageScope(const std::string& code) {
    SetLanguage(code);
    translate_internal::BindCatalogues(BuiltCatalogues());
    const auto [english, translated] = CatalogueSample(code);
    if (!english.empty()) {
      EXPECT_EQ(Tr(english.c_str()), translated) << code << ": catalogue not in effect";
    }
  }
  ~LanguageScope() { SetLanguage("en"); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
};

}  // namespace sz::test
