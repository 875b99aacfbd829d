// skinwright-cli --from: a theme saved before, opened again through the real
// export, bmconv and makesis.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli.h"
#include "editor/theme_from_sis.h"
#include "pictures/bmp_write.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

// Exports themes with skinwright-cli, feeds the resulting installation file back through --from,
// and compares the two results as raw bytes or as parsed screens and options. Export runs the
// program and hands back the path that the next Export or Read takes, so a test has to check that
// path for "" before going on. The pictures and work folders share one temporary folder per test,
// so a work folder's name must be new wherever an earlier export is still needed.
class CliFromTest : public ::testing::Test {
 protected:
  // A picture whose pixels differ everywhere, so every band and column counts.
  std::string Picture(const std::string& name, int w, int h, int seed) {
    Image img = Image::Make(w, h);
    // The multiplication binds before the mask: at (1, 2) with seed 50, blue is (3 * 50) & 0xFF =
    // 150.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.At(x, y) = Rgb(x * 3 + seed, y + seed, (x ^ y) * seed & 0xFF);
    const std::string path = dir_ / name;
    EXPECT_TRUE(SaveBmp24(path, img, nullptr));
    return path;
  }

  // Runs the CLI into the work folder `work` (made first); the installation
  // file's path, or "" after a failure reported through ADD_FAILURE.
  std::string Export(const std::string& work, std::vector<std::string> args) {
    fs::create_directories(dir_ / work);
    // `args` is a copy, so adding to it leaves the caller's list alone.
    args.insert(args.end(), {"--quiet", "--work-folder", dir_ / work});
    last_ = test::RunTool(test::BuiltProgram("skinwright-cli"), args);
    if (last_.exit_code != kCliOk) {
      // ASSERT_ macros return without a value and can't be used in a function that returns a
      // string, hence the recorded failure and the "".
      ADD_FAILURE() << "exit code " << last_.exit_code << ": " << last_.err;
      return "";
    }
    return dir_ / (work + "/skinwright.sis");
  }

  // A failed read is recorded but doesn't stop the test; the caller still gets a SisTheme to
  // compare.
  SisTheme Read(const std::string& sis) {
    SisTheme read;
    Error err;
    EXPECT_TRUE(ReadSisThemeFile(sis, &read, &err)) << err.message;
    return read;
  }

  test::TempFolder dir_;
  test::ToolRun last_;
};

TEST_F(CliFromTest, ExportOpenExportGivesTheSameFileByteForByte) {
  // One picture is larger than the 176 x 220 screen and one smaller; palettes 2 and 4 get none.
  const std::string a = Picture("a.bmp", 200, 230, 1), b = Picture("b.bmp", 90, 120, 50);
  for (const char* lines : {"Y", "N"}) {
    for (const char* wallpaper : {"1", "2", "3", "4"}) {
      SCOPED_TRACE(std::string("lines ") + lines + ", wallpaper " + wallpaper);
      // "Y1" to "N4" keep the eight rounds in folders of their own, and "first" and "again" keep
      // the second export from overwriting the file it is compared with.
      const std::string tag = std::string(lines) + wallpaper;
      const std::string first = Export("first" + tag, {"--palette", "1=" + a, "--palette", "3=" + b,
                                                       "--lines", lines, "--wallpaper", wallpaper});
      ASSERT_FALSE(first.empty());
      // Only --from is given, so lines and wallpaper can come from nowhere but the opened file.
      const std::string again = Export("again" + tag, {"--from", first});
      ASSERT_FALSE(again.empty());
      const Bytes want = test::ReadBytes(first), got = test::ReadBytes(again);
      // Two empty reads would compare equal and prove nothing.
      ASSERT_FALSE(want.empty());
      EXPECT_TRUE(got == want) << "sizes " << want.size() << " and " << got.size();
    }
  }
}

// --palette and the two options given on the command line go on top of the
// theme; what is not given stays as the theme had it.
TEST_F(CliFromTest, PaletteAndOptionsReplaceSinglePartsOfTheTheme) {
  const std::string first = Export("first", {"--palette", "1=" + Picture("a.bmp", 176, 220, 3),
                                             "--lines", "Y", "--wallpaper", "3"});
  ASSERT_FALSE(first.empty());
  const std::string changed =
      Export("changed", {"--from", first, "--palette", "2=" + Picture("c.bmp", 176, 220, 7)});
  ASSERT_FALSE(changed.empty());
  const SisTheme before = Read(first), after = Read(changed);
  EXPECT_TRUE(after.lines_on);
  EXPECT_EQ(after.wallpaper, 3);
  // Palettes count from 1 and screens from 0, so the replaced palette 2 is screens[1].
  for (int p : {1, 3, 4}) EXPECT_TRUE(test::SameImage(after.screens[p - 1], before.screens[p - 1])) << p;
  EXPECT_FALSE(SamePixels(after.screens[1], before.screens[1]));

  // Starts from `first` again, not from `changed`, so the screens can be held against `before`.
  const std::string options = Export("options", {"--from", first, "--lines", "N", "--wallpaper", "2"});
  ASSERT_FALSE(options.empty());
  const SisTheme reread = Read(options);
  EXPECT_FALSE(reread.lines_on);
  EXPECT_EQ(reread.wallpaper, 2);
  // Lines off keeps the white side columns the lines left in the screens.
  EXPECT_TRUE(test::SameImage(reread.screens[0], before.screens[0]));
}

TEST_F(CliFromTest, AFileThatIsNotAThemeStopsBeforeAnythingIsWritten) {
  const std::string picture = Picture("a.bmp", 20, 20, 1);
  test::WriteBytes(dir_ / "cut.sis", Bytes{0x19, 0x04, 0x00, 0x10, 0x12, 0x3A});
  struct Case {
    std::string file;
    const char* reason;
  };
  // An empty reason leaves just the quoted name and the colon after it to be matched.
  const Case cases[] = {
      {picture, "it is not a readable installation file ("},
      {dir_ / "cut.sis", "it is not a readable installation file ("},
      {dir_ / "missing.sis", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::create_directories(dir_ / "work");
    // Run directly, because Export would count the expected exit code as a failure.
    const test::ToolRun run = test::RunTool(test::BuiltProgram("skinwright-cli"),
                                            {"--from", c.file, "--work-folder", dir_ / "work"});
    EXPECT_EQ(run.exit_code, kCliUnreadablePicture);
    EXPECT_NE(run.err.find("Couldn't "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'" + test::InPlatformSeparators(c.file) + "': " + c.reason),
              std::string::npos)
        << run.err;
    // The cases share one work folder, so a file left by an earlier case would show here too.
    EXPECT_FALSE(test::Exists(dir_ / "work/skinwright.sis"));
  }
  // An empty value is refused as a bad argument, with a different exit code from a file that can't
  // be read.
  const test::ToolRun empty = test::RunTool(test::BuiltProgram("skinwright-cli"), {"--from="});
  EXPECT_EQ(empty.exit_code, kCliBadArguments) << empty.err;
}

}  // namespace
}  // namespace sz
