// Setting an earlier file aside and putting it back.
#include "os/set_aside.h"

#include <gtest/gtest.h>

#include "tests/support/test_kit.h"

namespace sz {
namespace {

TEST(SetAside, TheFileGoesAsideWholeAndComesBackOverWhateverStandsThere) {
  test::TempFolder dir;
  test::WriteText(dir / "a.sis", "earlier");
  std::string aside;
  Error err;
  ASSERT_TRUE(SetFileAside(dir / "a.sis", &aside, "build", &err)) << err.message;
  EXPECT_FALSE(test::Exists(dir / "a.sis"));
  EXPECT_EQ(test::ReadText(aside), "earlier");
  // The folder's path ends in its separator, so the cut leaves the bare file name that
  // IsSetAsideName compares.
  const std::string name = aside.substr(dir.path().size());
  EXPECT_TRUE(IsSetAsideName(name, "a.sis")) << name;

  // A new file now stands under the old name, as after a build that went wrong; putting back has
  // to replace it, not fail on it.
  test::WriteText(dir / "a.sis", "spoilt");
  ASSERT_TRUE(PutFileBack(aside, dir / "a.sis", "restore", &err)) << err.message;
  EXPECT_EQ(test::ReadText(dir / "a.sis"), "earlier");
  EXPECT_FALSE(test::Exists(aside));

  // Nothing to set aside is no failure.
  ASSERT_TRUE(SetFileAside(dir / "none.sis", &aside, "build", &err)) << err.message;
  // aside still held the path from the first call, so this also shows that the call clears it.
  EXPECT_TRUE(aside.empty());
}

TEST(SetAside, OnlyItsOwnNamesAreRecognised) {
  struct Case {
    const char* name;
    bool ours;
  };
  // After ".earlier" come exactly six letters or digits: five, seven or a '-' among them is
  // refused, as is another file's name in front.
  const Case cases[] = {
      {"a.sis.earlierAb12Cd", true},    {"a.sis.earlier0a1b2c", true},
      {"a.sis.earlierAb12C", false},    {"a.sis.earlierAb12Cd7", false},
      {"a.sis.earlier-b12Cd", false},   {"b.sis.earlierAb12Cd", false},
      {"a.sis.tmpAb12Cd", false},       {"a.sis", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSetAsideName(c.name, "a.sis"), c.ours) << c.name;
}

}  // namespace
}  // namespace sz
