// Where the settings file lives on POSIX, and that a link planted under its
// name is replaced, never written through.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "os/settings.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

TEST(SettingsPathTest, ConfigHomeElseHomeElseNone) {
  struct Case {
    const char* config_home;  // null: unset
    const char* home;
    std::string want;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset, so HOME with .config is used. A slash at
  // the end of either is not doubled, and with no folder from either the path is empty.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/skinwright-zorb/settings"},
      {"/cfg/", "/home/u", "/cfg/skinwright-zorb/settings"},
      {nullptr, "/home/u", "/home/u/.config/skinwright-zorb/settings"},
      {"", "/home/u/", "/home/u/.config/skinwright-zorb/settings"},
      {"relative/cfg", "/home/u", "/home/u/.config/skinwright-zorb/settings"},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    test::ScopedEnvironment home("HOME", c.home);
    test::ScopedEnvironment config("XDG_CONFIG_HOME", c.config_home ? c.config_home : "");
    // The line above can only set a string, so a null case is first set to "" and then removed;
    // unset and empty are tested apart.
    if (!c.config_home) ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserSettingsPath(), c.want) << (c.config_home ? c.config_home : "unset") << ", " << c.home;
  }
}

TEST(SettingsPathTest, ALinkUnderTheNameIsReplacedNotFollowed) {
  test::TempFolder folder;
  const std::string elsewhere = folder / "elsewhere";
  test::WriteText(elsewhere, "keep\n");
  ASSERT_EQ(::symlink(elsewhere.c_str(), (folder / "settings").c_str()), 0);
  Settings settings;
  settings.SetFlag("phone-colours", false);
  Error err;
  ASSERT_TRUE(settings.Write(folder / "settings", &err)) << err.message;
  // Both reads are needed: a write through the link would change this file, while a link left in
  // place would make the next read give "keep" again.
  EXPECT_EQ(test::ReadText(elsewhere), "keep\n");
  EXPECT_EQ(test::ReadText(folder / "settings"), "phone-colours=off\n");
}

}  // namespace
}  // namespace sz
