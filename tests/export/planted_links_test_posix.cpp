// Save SIS makes its working files fresh in the work folder: a symlink
// planted under any of their names, dangling or pointing at a file outside,
// is replaced and then cleaned up like the file it stands for, and what it
// points to is neither changed nor created. Run with our real bmconv and
// makesis, which write their own outputs.
#include "export/export.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "export/text_files.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";
const std::string kRunDir = std::string(SZ_RUN_DIR) + "/";

TEST(PlantedLinks, SaveSisNeitherWritesThroughNorCreatesTheirTargets) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling links" : "links to files outside");
    TempFolder work, outside;
    Error err;
    std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
    ASSERT_TRUE(theme) << err.message;
    theme->work_folder = work.path();
    for (const char* name : kCompanionFiles) fs::copy_file(kAssets + name, work / name);
    for (const char* name : kCleanupTargets) {
      const std::string target = outside / name;
      if (!dangling) test::WriteText(target, "outside");
      ASSERT_EQ(::symlink(target.c_str(), (work / name).c_str()), 0) << name;
    }

    ExportSetup setup;
    setup.program_folder = kRunDir;
    TextOptions options;
    const ExportResult result = SaveSis(*theme, options, setup);
    EXPECT_TRUE(result.ok) << result.message;

    for (const char* name : kCleanupTargets) {
      if (dangling)
        EXPECT_FALSE(test::Exists(outside / name)) << name << " was created through the link";
      else
        EXPECT_EQ(test::ReadText(outside / name), "outside") << name << " was written through";
      // The links stood for working files, which the clean-up removes (a
      // link as a link).
      EXPECT_FALSE(test::Exists(work / name)) << name;
    }
  }
}

// The installation file is the user's: a link they put under its name is
// followed, and the new package lands where it points; the earlier one set
// aside there while makesis ran is gone once the new one proved good.
TEST(PlantedLinks, TheInstallationFileLinkIsFollowed) {
  TempFolder work, outside;
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  for (const char* name : kCompanionFiles) fs::copy_file(kAssets + name, work / name);
  test::WriteText(outside / "summer.sis", "earlier");
  ASSERT_EQ(::symlink((outside / "summer.sis").c_str(), (work / kInstallationFile).c_str()), 0);

  ExportSetup setup;
  setup.program_folder = kRunDir;
  TextOptions options;
  const ExportResult result = SaveSis(*theme, options, setup);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_TRUE(fs::is_symlink(work / kInstallationFile));
  const Bytes package = test::ReadBytes(outside / "summer.sis");
  EXPECT_GT(package.size(), 1000u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(outside.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"summer.sis"});
}

}  // namespace
}  // namespace sz
