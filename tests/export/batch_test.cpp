// Our stand-in for the platform's command interpreter (the clean-up's runner
// where the platform has none; Windows runs its own), and the runner's
// handling of script names.
#include "export/batch.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>

#include "export/runner.h"
#include "os/utf8_path.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using test::Exists;
using test::TempFolder;
using test::WriteText;

// ".hidden" is hidden by its name on POSIX; Windows needs the attribute.
void MakeHidden([[maybe_unused]] const std::string& path) {
#ifdef _WIN32
  ::SetFileAttributesW(PathFromUtf8(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
}

TEST(Batch, DeletesMatchingNamesIgnoringCaseAndLeavesTheRest) {
  TempFolder work;
  for (const char* name : {"EidPic0.BMP", "Wallpaper1.mbm", "wallpaper1.mbm", ".hidden",
                           "keep.txt", "Keep Me.txt", "new.bmp", "skinwright.sis"})
    WriteText(work / name, "x");
  std::filesystem::create_directory(work / "Sub.bmp");
  WriteText(work / "Sub.bmp/inner.bmp", "x");
  WriteText(work / "mybat.bat",
            "del eidpic0.bmp\r\n"
            "@DEL WALLPAPER1.MBM\r\n"
            "del .HIDDEN\r\n"
            "del missing.bmp EIDPIC0.bmp\r\n"
            "frobnicate now\r\n"
            "  del sub.bmp\r\n"
            "rem del keep.txt\r\n"
            "\r\n"
            "erase \"keep me.txt\"\n"
            "del MYBAT.BAT");

  MakeHidden(work / ".hidden");

  int exit_code = -1;
  std::string output;
  ASSERT_TRUE(RunBatchFile(work / "mybat.bat", work.path(), &exit_code, &output)) << output;
  for (const char* gone : {"EidPic0.BMP", "Wallpaper1.mbm", "wallpaper1.mbm", "Keep Me.txt",
                           "mybat.bat"})
    EXPECT_FALSE(Exists(work / gone)) << gone;
  // Hidden files, folders, unnamed files and commented lines are left alone.
  for (const char* kept : {".hidden", "keep.txt", "new.bmp", "skinwright.sis", "Sub.bmp/inner.bmp"})
    EXPECT_TRUE(Exists(work / kept)) << kept;
  // The unknown command is reported and the script went on; a missing file
  // says nothing.
  EXPECT_EQ(output,
            "'frobnicate' is not recognized as an internal or external command,\n"
            "operable program or batch file.\n");
  EXPECT_EQ(exit_code, 1);
}

TEST(Batch, RefusesPathsAndWildcards) {
  TempFolder outer;
  std::filesystem::create_directory(outer / "work");
  WriteText(outer / "victim.txt", "x");
  WriteText(outer / "work/a.txt", "x");
  std::string output;
  EXPECT_EQ(RunBatchScript("del ../victim.txt\r\ndel " + outer.path() + "victim.txt\r\ndel *.txt\r\ndel",
                           outer / "work", &output),
            1);
  EXPECT_TRUE(Exists(outer / "victim.txt"));
  EXPECT_TRUE(Exists(outer / "work/a.txt"));
  EXPECT_NE(output.find("syntax of the command is incorrect"), std::string::npos) << output;
}

TEST(Batch, MissingScriptDoesNotStart) {
  TempFolder work;
  ProcessResult r = RunCommandLine("mybat.bat", work.path(), "/nonexistent-program-folder/", true);
  EXPECT_FALSE(r.started);
  // Through the plain front that reports nothing: it just returns.
  std::string line = "mybat.bat";
  std::string folder = work.path();
  RunHiddenAndWait(line, folder);
}

TEST(Batch, NamesAreRecognisedByExtension) {
  EXPECT_TRUE(IsBatchFileName("mybat.bat"));
  EXPECT_TRUE(IsBatchFileName("X.CMD"));
  EXPECT_FALSE(IsBatchFileName(".bat"));
  EXPECT_FALSE(IsBatchFileName("bmconv.exe"));
  EXPECT_FALSE(IsBatchFileName("batch"));
}

}  // namespace
}  // namespace sz
