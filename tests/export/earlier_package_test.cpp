// Save SIS keeps the earlier installation file until the new one has been
// read back and found good: a makesis that fails, spoils the file in place or
// reports success over a damaged one costs the user nothing, and an earlier
// file that a stopped run left set aside comes back.
#include "export/export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "export/text_files.h"
#include "os/set_aside.h"
#include "os/utf8_path.h"
#include "tests/export/save_as_kit.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::FakeTools;
using test::kAssets;
using test::kGoodPackage;
using test::TempFolder;

std::vector<std::string> SetAsideNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(PathFromUtf8(folder))) {
    const std::string name = Utf8FromPath(e.path().filename());
    if (IsSetAsideName(name, kInstallationFile)) names.push_back(name);
  }
  return names;
}

TEST(EarlierPackage, StaysUntilTheNewOneIsGood) {
  const Bytes good = test::ReadBytes(kGoodPackage);
  ASSERT_GT(good.size(), 0x410u);
  Bytes damaged = good;
  damaged[0x40F] ^= 0x01;  // inside a string: it still parses, its CRC fails
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  struct Case {
    const char* what;
    std::function<int(const std::string&)> makesis;
    bool left_aside;  // a stopped run left the earlier file set aside
    bool ok;
  };
  const Case cases[] = {
      {"a damaged file and exit code 0",
       [&](const std::string& w) { test::WriteBytes(w + kInstallationFile, damaged); return 0; },
       false, false},
      {"the file cut in place and exit code 1",
       [&](const std::string& w) { test::WriteText(w + kInstallationFile, ""); return 1; },
       false, false},
      {"nothing written and exit code 1", [&](const std::string&) { return 1; }, false, false},
      {"a good file", [&](const std::string& w) { test::WriteBytes(w + kInstallationFile, good); return 0; },
       false, true},
      {"nothing written after a stopped run", [&](const std::string&) { return 1; }, true, false},
      {"a good file after a stopped run",
       [&](const std::string& w) { test::WriteBytes(w + kInstallationFile, good); return 0; },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder work;
    Error err;
    std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
    ASSERT_TRUE(theme) << err.message;
    theme->work_folder = work.path();
    if (c.left_aside) {
      test::WriteBytes(work / (std::string(kInstallationFile) + ".earlierAb12Cd"), earlier);
      test::WriteText(work / kInstallationFile, "never checked");
    } else {
      test::WriteBytes(work / kInstallationFile, earlier);
    }
    FakeTools tools;
    tools.makesis = c.makesis;
    ExportSetup setup;
    setup.runner = &tools;
    TextOptions options;
    const ExportResult result = SaveSis(*theme, options, setup);
    EXPECT_EQ(result.ok, c.ok) << result.message;
    if (!c.ok) {
      EXPECT_EQ(result.failed_step, ExportStep::kBuildPackage) << result.message;
    }
    EXPECT_TRUE(test::ReadBytes(work / kInstallationFile) == (c.ok ? good : earlier));
    EXPECT_TRUE(SetAsideNames(work.path()).empty());
  }
}

// Without an earlier file, a damaged new one is not left to pass for good.
TEST(EarlierPackage, ADamagedFileWithNoneBeforeIsRemoved) {
  TempFolder work;
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  FakeTools tools;
  tools.makesis = [](const std::string& w) { test::WriteText(w + kInstallationFile, "junk"); return 0; };
  ExportSetup setup;
  setup.runner = &tools;
  TextOptions options;
  const ExportResult result = SaveSis(*theme, options, setup);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, ExportStep::kBuildPackage);
  EXPECT_FALSE(test::Exists(work / kInstallationFile));
}

// A read-only earlier file is the user's way of saying "keep this one": the
// run fails before makesis, as makesis itself refuses to write over one,
// and the file stays as it was.
TEST(EarlierPackage, AReadOnlyOneIsKeptAndTheRunFails) {
  TempFolder work;
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  const std::string target = work / kInstallationFile;
  test::WriteText(target, "keep me");
  fs::permissions(PathFromUtf8(target), fs::perms::owner_write | fs::perms::group_write |
                                            fs::perms::others_write,
                  fs::perm_options::remove);
  bool makesis_ran = false;
  FakeTools tools;
  tools.makesis = [&](const std::string& w) {
    makesis_ran = true;
    test::WriteBytes(w + kInstallationFile, test::ReadBytes(kGoodPackage));
    return 0;
  };
  ExportSetup setup;
  setup.runner = &tools;
  TextOptions options;
  const ExportResult result = SaveSis(*theme, options, setup);
  fs::permissions(PathFromUtf8(target), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, ExportStep::kBuildPackage);
  EXPECT_NE(result.message.find("Couldn't write '" + target + "': the file is read-only"),
            std::string::npos)
      << result.message;
  EXPECT_FALSE(makesis_ran);
  EXPECT_EQ(test::ReadText(target), "keep me");
  EXPECT_TRUE(SetAsideNames(work.path()).empty());
}


// "Save SIS as...": the package goes to the user's name all or nothing, and
// the work folder's earlier installation file stays as it was whatever
// happens. A save that cannot be made leaves the file already at that name
// untouched.
TEST(SaveAs, PutsThePackageUnderTheUsersNameOrNothing) {
  const Bytes good = test::ReadBytes(kGoodPackage);
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  struct Case {
    const char* what;
    const char* name;          // under the destination folder
    bool exists;               // a file is already there
    bool read_only;            // ... and it is read-only
    bool package_good;         // makesis makes a good package
    const char* message;       // part of the failure; "" when it works
  };
  const Case cases[] = {
      {"a new file", "theme.sis", false, false, true, ""},
      {"over an earlier file of the user's", "theme.sis", true, false, true, ""},
      {"into a folder that does not exist", "missing/theme.sis", false, false, true,
       "Couldn't save '"},
      {"over a read-only file", "theme.sis", true, true, true, "the file is read-only"},
      {"a damaged package", "theme.sis", true, false, false, "the file is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder work, elsewhere;
    Error err;
    std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
    ASSERT_TRUE(theme) << err.message;
    theme->work_folder = work.path();
    test::WriteBytes(work / kInstallationFile, earlier);
    const std::string dest = elsewhere / c.name;
    if (c.exists) test::WriteBytes(dest, theirs);
    if (c.read_only)
      fs::permissions(PathFromUtf8(dest), fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write,
                      fs::perm_options::remove);
    FakeTools tools;
    tools.makesis = [&](const std::string& w) {
      Bytes made = good;
      if (!c.package_good) made[0x40F] ^= 0x01;  // its CRC fails
      test::WriteBytes(w + kInstallationFile, made);
      return 0;
    };
    ExportSetup setup;
    setup.runner = &tools;
    setup.save_as = dest;
    TextOptions options;
    const ExportResult result = SaveSis(*theme, options, setup);
    if (c.read_only) fs::permissions(PathFromUtf8(dest), fs::perms::owner_write, fs::perm_options::add);
    const bool works = *c.message == '\0';
    EXPECT_EQ(result.ok, works) << result.message;
    if (works) {
      EXPECT_EQ(result.sis_path, dest);
      EXPECT_TRUE(test::ReadBytes(dest) == good);
    } else {
      EXPECT_EQ(result.failed_step, ExportStep::kBuildPackage);
      EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
      EXPECT_TRUE(test::ReadBytes(dest) == (c.exists ? theirs : Bytes{}));
    }
    EXPECT_TRUE(test::ReadBytes(work / kInstallationFile) == earlier);
    EXPECT_TRUE(SetAsideNames(work.path()).empty());
    EXPECT_TRUE(SetAsideNames(elsewhere.path()).empty());
  }
}

// Naming the work folder's own installation file is a plain Save SIS.
TEST(SaveAs, TheWorkFoldersOwnNameIsAPlainSave) {
  const Bytes good = test::ReadBytes(kGoodPackage);
  TempFolder work;
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  test::WriteText(work / kInstallationFile, "earlier");
  FakeTools tools;
  tools.makesis = [&](const std::string& w) { test::WriteBytes(w + kInstallationFile, good); return 0; };
  ExportSetup setup;
  setup.runner = &tools;
  setup.save_as = work / kInstallationFile;
  TextOptions options;
  const ExportResult result = SaveSis(*theme, options, setup);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.sis_path, work / kInstallationFile);
  EXPECT_TRUE(test::ReadBytes(work / kInstallationFile) == good);
  EXPECT_TRUE(SetAsideNames(work.path()).empty());
}

}  // namespace
}  // namespace sz
