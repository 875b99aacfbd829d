// What Save SIS guards in its work folder: one run at a time.
#include "export/export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "os/folder_lock.h"
#include "tests/export/recording_runner.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";

using test::RecordingRunner;

std::set<std::string> FolderContents(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A second Save SIS in a folder another one holds is refused at once, and
// neither writes nor removes anything there.
TEST(WorkFolder, ASecondSaveSisIsRefusedWhileOneRuns) {
  TempFolder work;
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  test::WriteText(work / "EidPic0.bmp", "the other run's banner");

  FolderLock other_run;
  ASSERT_EQ(other_run.TryAcquire(work.path(), kWorkFolderLockFile, "save", &err),
            LockOutcome::kAcquired)
      << err.message;
  RecordingRunner runner;
  ExportSetup setup;
  setup.runner = &runner;
  TextOptions options;
  const ExportResult result = SaveSis(*theme, options, setup);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, ExportStep::kNone);
  EXPECT_EQ(result.message, "Couldn't save '" + work.path() + "': another Save SIS is running there");
  EXPECT_TRUE(runner.commands.empty());
  EXPECT_EQ(test::ReadText(work / "EidPic0.bmp"), "the other run's banner");
  // The lock file, where the platform's lock has one, is the other run's.
  std::set<std::string> expected = {"EidPic0.bmp"};
  if (FolderLock::UsesLockFile()) expected.insert(kWorkFolderLockFile);
  EXPECT_EQ(FolderContents(work.path()), expected);

  // Once the other run is over, the folder is free again and the lock file
  // goes with the run that made it.
  other_run.Release();
  SaveSis(*theme, options, setup);
  EXPECT_FALSE(runner.commands.empty());
  EXPECT_FALSE(test::Exists(work / kWorkFolderLockFile));
}

// A run killed mid-save leaves the atomic save's temporaries; the next
// Save SIS removes those of the names it writes, and nothing else.
TEST(WorkFolder, TemporariesOfAKilledRunAreRemoved) {
  TempFolder work;
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  const std::set<std::string> leftovers = {"EidPic0.bmp.tmpAb12Cd", "skinwright.sis.tmp0a1b2c",
                                           "wallpaper4.mbm.tmpZZZZZZ",
                                           "skinwright.pkg.tmp00ff00.old"};
  const std::set<std::string> others = {"photo.jpg.tmpAb12Cd", "EidPic0.bmp.tmpAb12",
                                        "EidPic0.bmp.tmpAb12Cd.bak", "EidPic0.bmp.tmp-b12Cd",
                                        "xEidPic0.bmp.tmpAb12Cd"};
  for (const std::string& name : leftovers) test::WriteText(work / name, "left");
  for (const std::string& name : others) test::WriteText(work / name, "kept");
  RecordingRunner runner;
  ExportSetup setup;
  setup.runner = &runner;
  TextOptions options;
  const ExportResult result = SaveSis(*theme, options, setup);
  for (const std::string& name : leftovers) EXPECT_FALSE(test::Exists(work / name)) << name;
  for (const std::string& name : others) EXPECT_EQ(test::ReadText(work / name), "kept") << name;
}

}  // namespace
}  // namespace sz
