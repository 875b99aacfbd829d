// The user's settings file: what a line means, what survives a save, and
// that a file that is missing, too large or not a file reads as defaults.
#include "os/settings.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "os/utf8_path.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

TEST(SettingsTest, WhatALineSets) {
  struct Case {
    const char* name;
    std::string text;
    bool fallback;
    bool want;
  };
  const Case cases[] = {
      {"no file", "", true, true},
      {"off", "phone-colours=off\n", true, false},
      {"on", "phone-colours=on\n", false, true},
      {"spaces and tabs around key and value", " \tphone-colours \t=  on \n", false, true},
      {"CR LF line ends", "other=1\r\nphone-colours=off\r\n", true, false},
      {"no line end at the end", "phone-colours=off", true, false},
      {"the last line wins", "phone-colours=off\nphone-colours=on\n", false, true},
      {"another key", "phone-colours-x=off\nx=phone-colours=off\n", true, true},
      {"a comment", "# phone-colours=off\n", true, true},
      {"no '='", "phone-colours off\n", true, true},
      {"no key", "=off\n", true, true},
      {"not on or off", "phone-colours=no\n", true, true},
      {"case counts", "phone-colours=OFF\n", true, true},
      {"a bad line after a good one", "phone-colours=off\nphone-colours=\n", true, true},
      {"bytes that are no text", std::string("\0\xff\xfe=\n\x01", 6) + "\nphone-colours=off", true,
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Settings::Parse(c.text).Flag("phone-colours", c.fallback), c.want) << c.name;
  }
  EXPECT_EQ(Settings::Parse("a = b c \n").Value("a"), "b c");
  EXPECT_EQ(Settings::Parse("a=b\n").Value("b"), "");
}

// A save keeps what it does not set: comments, lines it does not
// understand, keys of a later version; the key set takes its last line.
TEST(SettingsTest, SettingAKeyKeepsEveryOtherLine) {
  Settings settings = Settings::Parse(
      "# made by hand\r\nphone-colours=on\nfuture-key = 7\r\r\nnot a setting\n\n"
      "phone-colours = on\n");
  settings.SetFlag("phone-colours", false);
  settings.SetFlag("smooth-gradients", true);
  EXPECT_EQ(settings.Text(),
            "# made by hand\nfuture-key = 7\nnot a setting\n\nphone-colours=off\n"
            "smooth-gradients=on\n");
  EXPECT_FALSE(settings.Flag("phone-colours", true));
  EXPECT_TRUE(settings.Flag("smooth-gradients", false));

  // Keys and values that would break the lines are never written.
  for (const char* key : {"", "a=b", "a\nb", "#a"}) settings.Set(key, "1");
  settings.Set("line", "1\nphone-colours=on");
  EXPECT_EQ(Settings::Parse(settings.Text()).Text(), settings.Text());
  EXPECT_FALSE(Settings::Parse(settings.Text()).Flag("phone-colours", true));
  EXPECT_EQ(settings.Value("line"), "");

  // Removing a key drops each line that sets it and nothing else.
  Settings twice = Settings::Parse("language=de\n# language=ru\nfuture-key = 7\n language = ru\n");
  twice.Remove("language");
  EXPECT_EQ(twice.Text(), "# language=ru\nfuture-key = 7\n");
  EXPECT_EQ(twice.Value("language"), "");
}

TEST(SettingsTest, WrittenFileReadsBackAndAnythingElseReadsAsDefaults) {
  test::TempFolder folder;
  // The folder is made with its parents.
  const std::string path = folder / "config/skinwright-zorb/settings";
  Settings settings;
  settings.SetFlag("phone-colours", false);
  Error err;
  ASSERT_TRUE(settings.Write(path, &err)) << err.message;
  EXPECT_EQ(test::ReadText(path), "phone-colours=off\n");
  EXPECT_FALSE(Settings::Read(path).Flag("phone-colours", true));

  // Too large to be ours, though it starts well: defaults.
  const std::string large = folder / "large";
  test::WriteText(large, "phone-colours=off\n" + std::string(kSettingsSizeLimit, '#'));
  EXPECT_TRUE(Settings::Read(large).Flag("phone-colours", true));
  test::WriteText(large, "phone-colours=off\n" + std::string(kSettingsSizeLimit - 18, '#'));
  EXPECT_FALSE(Settings::Read(large).Flag("phone-colours", true)) << "just inside the limit";
  // Missing, no path, a folder: defaults.
  for (const std::string& other : {folder / "missing", std::string(), folder / "config"})
    EXPECT_TRUE(Settings::Read(other).Flag("phone-colours", true)) << other;

  // A file where the folder should be: the save fails and says where.
  test::WriteText(folder / "blocked", "");
  EXPECT_FALSE(settings.Write(folder / "blocked/settings", &err));
  EXPECT_EQ(err.message.rfind("Couldn't ", 0), 0u) << err.message;
  EXPECT_NE(err.message.find("blocked"), std::string::npos) << err.message;
}

}  // namespace
}  // namespace sz
