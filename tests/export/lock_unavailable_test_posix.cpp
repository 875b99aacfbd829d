// A work folder whose lock cannot be taken is refused like a busy one: the
// export never runs unguarded beside a run the lock failed to see.
#include "export/export.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/export/recording_runner.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";

using test::RecordingRunner;

TEST(LockUnavailable, SaveSisIsRefusedWithTheReason) {
  if (test::RanAsUnprivilegedUser()) return;
  test::TempFolder dir;
  // Writable and searchable, so every save would work, but not readable, so
  // the folder cannot be opened to lock it.
  const std::string work = dir / "work/";
  ASSERT_EQ(::mkdir(work.c_str(), 0300), 0);
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work;
  RecordingRunner runner;
  ExportSetup setup;
  setup.runner = &runner;
  TextOptions options;
  const ExportResult result = SaveSis(*theme, options, setup);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, ExportStep::kNone);
  EXPECT_EQ(result.message, "Couldn't lock '" + work + "': Permission denied");
  EXPECT_TRUE(runner.commands.empty());
  ::chmod(work.c_str(), 0700);
  EXPECT_FALSE(test::Exists(work + "EidPic0.bmp"));
}

}  // namespace
}  // namespace sz
