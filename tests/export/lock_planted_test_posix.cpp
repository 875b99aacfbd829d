// Whatever stands under the old lock file's name in the work folder (a
// folder, a link to a file elsewhere, a dangling link) neither lets a second
// Save SIS run beside the first nor is written through.
#include "export/export.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "tests/support/test_kit.h"

namespace sz {
namespace {

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";

// While the first Save SIS runs its first converter, a second one starts in
// the same work folder; what it came to is kept.
class SecondRunInside : public CommandRunner {
 public:
  Theme* theme = nullptr;
  std::optional<ExportResult> second;
  ProcessResult Run(const std::string&, const std::string&) override {
    if (!second) {
      second.emplace();  // the second run's own tools land here and do nothing
      TextOptions options;
      ExportSetup setup;
      setup.runner = this;
      *second = SaveSis(*theme, options, setup);
    }
    return {};
  }
};

TEST(LockPlanted, ASecondSaveSisIsStillRefused) {
  const char* const lock = ".skinwright.lock";
  for (const char* planted : {"folder", "link", "dangling link"}) {
    SCOPED_TRACE(planted);
    test::TempFolder work, outside;
    const std::string name = work / lock;
    const std::string target = outside / "target";
    if (std::string(planted) == "folder") {
      ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
    } else {
      if (std::string(planted) == "link") test::WriteText(target, "kept");
      ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
    }
    Error err;
    std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
    ASSERT_TRUE(theme) << err.message;
    theme->work_folder = work.path();
    SecondRunInside runner;
    runner.theme = theme.get();
    ExportSetup setup;
    setup.runner = &runner;
    TextOptions options;
    SaveSis(*theme, options, setup);
    ASSERT_TRUE(runner.second);
    EXPECT_FALSE(runner.second->ok);
    EXPECT_EQ(runner.second->message,
              "Couldn't save '" + work.path() + "': another Save SIS is running there");
    if (std::string(planted) == "link") {
      EXPECT_EQ(test::ReadText(target), "kept");
    } else if (std::string(planted) == "dangling link") {
      EXPECT_FALSE(test::Exists(target));
    }
  }
}

}  // namespace
}  // namespace sz
