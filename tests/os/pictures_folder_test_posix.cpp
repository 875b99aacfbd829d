// Where the Open dialog starts the first time: the user's pictures folder as
// xdg-user-dirs names it, else ~/Pictures, else the home folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "os/process.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope, putting back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (was_) ::setenv(name_, was_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(UserPicturesFolder, FollowsUserDirsThenPicturesThenHome) {
  struct Case {
    const char* what;
    const char* user_dirs;  // the file's text; null: no file
    const char* make;       // a folder made under home; null: none
    const char* want;       // under home; "" for home itself
  } cases[] = {
      {"xdg-user-dirs names it under $HOME", "# made by xdg-user-dirs\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "Bilder", "/Bilder"},
      {"it names a folder that is gone", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", "Pictures",
       "/Pictures"},
      {"no file, ~/Pictures", nullptr, "Pictures", "/Pictures"},
      {"no file and no ~/Pictures", nullptr, nullptr, ""},
      {"a line of another shape", "XDG_PICTURES_DIR=$HOME/Bilder\n", "Bilder", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder scratch;
    const std::string home = scratch / "home";
    fs::create_directories(home + "/.config");
    if (c.make) fs::create_directories(home + "/" + c.make);
    if (c.user_dirs) test::WriteText(home + "/.config/user-dirs.dirs", c.user_dirs);
    ScopedEnv set_home("HOME", home);
    ScopedEnv set_config("XDG_CONFIG_HOME", home + "/.config");
    EXPECT_EQ(UserPicturesFolder(), home + c.want);
  }
}

}  // namespace
}  // namespace sz
