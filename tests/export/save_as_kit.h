// What the tests of the earlier installation file and of "Save SIS as..."
// share: converters that do as the test says, and one check that a save-as
// which could not be made cost the user nothing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/text_files.h"
#include "os/file_util.h"
#include "os/set_aside.h"
#include "os/utf8_path.h"
#include "tests/support/test_kit.h"

namespace sz::test {

inline const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";
inline const std::string kGoodPackage = std::string(SZ_TEST_DATA) + "/sis/src/skinwright.sis";

// bmconv writes its output; makesis does what the test says.
class FakeTools : public CommandRunner {
 public:
  std::function<int(const std::string& work)> makesis;
  ProcessResult Run(const std::string& command_line, const std::string& work) override {
    ProcessResult run;
    run.started = true;
    run.exit_code = 0;
    const std::string program = command_line.substr(0, command_line.find(' '));
    const std::string rest = command_line.substr(command_line.find(' ') + 1);
    if (program == "bmconv.exe") WriteText(work + rest.substr(0, rest.find(' ')), "mbm");
    if (program == "makesis.exe") run.exit_code = makesis(work);
    return run;
  }
};

// The names in `folder`, sorted.
inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(PathFromUtf8(folder)))
    names.push_back(Utf8FromPath(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// What the work folder's own installation file holds before a save-as.
inline const Bytes kWorkFoldersEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// "Save SIS as..." of the stock theme from `work` (whose own installation
// file holds kWorkFoldersEarlier) to `dest`: makesis makes a good package,
// then `after_makesis` (when set) runs, as whatever happens between makesis
// and the save.
inline ExportResult SaveAsFrom(const TempFolder& work, const std::string& dest,
                               const std::function<void()>& after_makesis = {}) {
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
  EXPECT_TRUE(theme) << err.message;
  if (!theme) return {};
  theme->work_folder = work.path();
  WriteBytes(work / kInstallationFile, kWorkFoldersEarlier);
  FakeTools tools;
  tools.makesis = [&](const std::string& w) {
    WriteBytes(w + kInstallationFile, ReadBytes(kGoodPackage));
    if (after_makesis) after_makesis();
    return 0;
  };
  ExportSetup setup;
  setup.runner = &tools;
  setup.save_as = dest;
  TextOptions options;
  return SaveSis(*theme, options, setup);
}

// A save-as to `dest` that could not be made: step 10 failed with
// "Couldn't save '<dest>': <reason>", the file at `dest` still holds
// `theirs` with no temporary beside it, and the work folder's own
// installation file is as it was, nothing of it set aside or half-saved.
inline void ExpectSaveAsRefused(const ExportResult& result, const TempFolder& work,
                                const std::string& dest, const std::string& reason,
                                const Bytes& theirs) {
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, ExportStep::kBuildPackage);
  EXPECT_EQ(result.message, "Couldn't save '" + dest + "': " + reason);
  EXPECT_TRUE(ReadBytes(dest) == theirs) << "the file at the save-as name changed";
  const std::filesystem::path name = PathFromUtf8(dest);
  EXPECT_EQ(NamesIn(Utf8FromPath(name.parent_path())),
            std::vector<std::string>{Utf8FromPath(name.filename())});
  EXPECT_TRUE(ReadBytes(work / kInstallationFile) == kWorkFoldersEarlier)
      << "the work folder's installation file changed";
  for (const std::string& left : NamesIn(work.path())) {
    EXPECT_FALSE(IsSetAsideName(left, kInstallationFile)) << left;
    EXPECT_FALSE(IsAtomicSaveLeftover(left, kInstallationFile)) << left;
  }
}

}  // namespace sz::test
