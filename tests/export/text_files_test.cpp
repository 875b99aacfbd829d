// Golden bytes of the three text files "Save SIS" writes.
#include "export/text_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/test_kit.h"

namespace sz {
namespace {

using test::Exists;
using test::ReadText;
using test::TempFolder;

// Every line but the sixth, each ended by a lone CR.
const std::string kPkgHead =
    "&EN\r"
    "#{\"Skinwright\"},(0x1020666A),3,0,1\r"
    "(0x101F9071), 0, 0, 0, {\"Series60ProductID\"}\r"
    "\"warning.txt\" - \"\",FT,TC\r"
    "\"EidPic.mbm\"-\"!:\\system\\apps\\skinwright\\EidPic.mbm\"\r";
// Follows the option's line, so a whole script has twelve lines: five from kPkgHead, the sixth,
// then these six. The two .dat sources are packaged under .exe target names.
const std::string kPkgTail =
    "\"Wallpaper1.mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper1.mbm\"\r"
    "\"Wallpaper2.mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper2.mbm\"\r"
    "\"Wallpaper3.mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper3.mbm\"\r"
    "\"Wallpaper4.mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper4.mbm\"\r"
    "\"stowfix.dat\"-\"!:\\system\\apps\\skinwright\\stowfix.exe\",FR,RI,RW\r"
    "\"unstow.dat\"-\"!:\\system\\apps\\skinwright\\unstow.exe\",FR,RR,RW\r";

// Adjacent literals join without a break, so a line ends only where \r\n is spelled out. The last
// line has no ending.
const std::string kNotes =
    "Welcome to Skinwright Zorb SX1 only!\r\n"
    "This program requires patched firmware to be present in your phone.  Install skinwright "
    "on the same drive your EidPic.mbm is stored. You can find detailed instructions about "
    "modifying some applications on Z drive of your SX1 to enable theming on internet, in "
    "particular http://www.skinwright.example forum.\r\n"
    "You have to restart the phone after installation of Skinwright for changes to take "
    "effect.\r\n"
    "If you make themes with this tool, share it with us.\r\n"
    "Zorb Workshop / Skinwright Team\r\n"
    "themes@skinwright.example\r\n"
    "http://www.skinwright.example";

// Eighteen commands joined by CRLF, with none after the last. The script's own name comes last,
// after every other file has been dealt with.
const std::string kCleanup =
    "del EidPic0.bmp\r\ndel EidPic1.bmp\r\ndel EidPic2.bmp\r\ndel EidPic3.bmp\r\n"
    "del EidPic4.bmp\r\ndel EidPic.mbm\r\n"
    "del wallpaper1.bmp\r\ndel wallpaper2.bmp\r\ndel wallpaper3.bmp\r\ndel wallpaper4.bmp\r\n"
    "del wallpaper1.mbm\r\ndel wallpaper2.mbm\r\ndel wallpaper3.mbm\r\ndel wallpaper4.mbm\r\n"
    "del skinwright.pkg\r\ndel warning.txt\r\ndel SkinwrightZorb.exe.manifest\r\n"
    "del mybat.bat";

// Counts how often the option is read, to show it is read at writing time.
class CountingOptions : public TextOptions {
 public:
  // Mutable because the override that counts is const.
  mutable int reads = 0;
  std::string wallpaper() const override {
    ++reads;
    // The base class still supplies the value, so counting does not alter the text written.
    return TextOptions::wallpaper();
  }
};

// Checks the generated text first, then the file written from the same option. Both must equal one
// expected string, so a difference between the two paths shows up as well as a wrong byte.
TEST(PackageScript, GoldenBytesPerWallpaperOption) {
  struct Case {
    const char* option;
    const char* line6;
  };
  // The option lands between "Wallpaper" and ".mbm" with nothing trimmed or checked: "3" gives
  // Wallpaper3.mbm, and the leading space of the last case survives in the name.
  const Case cases[] = {
      {"1", "\"Wallpaper1.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\""},
      {"3", "\"Wallpaper3.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\""},
      // Emptied: names Wallpaper.mbm, which the export never makes.
      {"", "\"Wallpaper.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\""},
      // Typed text goes in verbatim, UTF-8 as held.
      {" 2 b\xC3\xBC", "\"Wallpaper 2 b\xC3\xBC.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\""},
  };
  for (const Case& c : cases) {
    const std::string expected = kPkgHead + c.line6 + "\r" + kPkgTail;
    EXPECT_EQ(PackageScriptText(c.option), expected) << c.option;

    TempFolder work;
    // Made anew for each case, so the count starts at zero.
    CountingOptions options;
    options.wallpaper_text = c.option;
    Error err;
    ASSERT_TRUE(WritePackageScript(work.path(), options, &err)) << err.message;
    // The second write must replace the first; appending would leave the script in the file twice
    // and fail the comparison below.
    ASSERT_TRUE(WritePackageScript(work.path(), options, &err)) << err.message;
    EXPECT_EQ(ReadText(work / "skinwright.pkg"), expected) << c.option;
    // One read for each of the two writes. A value cached after the first write would leave the
    // count at 1.
    EXPECT_EQ(options.reads, 2);
  }
}

TEST(InstallNotesAndCleanup, GoldenBytes) {
  EXPECT_EQ(InstallNotesText(), kNotes);
  EXPECT_EQ(CleanupScriptText(), kCleanup);
  // Checks the golden text itself: eighteen commands need seventeen separators, so a dropped line
  // or an added final line break changes the count.
  EXPECT_EQ(std::count(kCleanup.begin(), kCleanup.end(), '\n'), 17);

  TempFolder work;
  Error err;
  ASSERT_TRUE(WriteInstallNotes(work.path(), &err)) << err.message;
  // Written twice to show that existing notes are overwritten, not extended.
  ASSERT_TRUE(WriteInstallNotes(work.path(), &err)) << err.message;
  EXPECT_EQ(ReadText(work / "warning.txt"), kNotes);
}

TEST(TextFiles, UnwritableFolderIsAnErrorAndLeavesNothing) {
  TempFolder outer;
  // The trailing separator matters, since the expected messages are this string with the file name
  // put straight after it.
  const std::string missing = outer / "missing/";
  TextOptions options;
  Error err;
  EXPECT_FALSE(WritePackageScript(missing, options, &err));
  EXPECT_EQ(err.message,
            "Couldn't write '" + missing + "skinwright.pkg': No such file or directory");
  // The same Error is used again. The exact match below holds only if this failure replaces the
  // earlier message instead of adding to it.
  EXPECT_FALSE(WriteInstallNotes(missing, &err));
  EXPECT_EQ(err.message, "Couldn't write '" + missing + "warning.txt': No such file or directory");
  EXPECT_EQ(err.code, ErrorCode::kNotFound);
}

// The clean-up script, run for real: it removes what it lists and itself,
// and keeps the installation file, the companions and new.bmp.
TEST(Cleanup, RemovesTheIntermediatesAndItself) {
  TempFolder work;
  // Plants a file under every listed name, so a target the script misses is still there when the
  // folder is read.
  for (const char* name : kCleanupTargets) test::WriteText(work / name, "x");
  // makesis reads "Wallpaper2.mbm"; a capitalised leftover goes too.
  test::WriteText(work / "Wallpaper2.mbm", "x");
  for (const char* name : {"skinwright.sis", "stowfix.dat", "unstow.dat", "new.bmp"})
    test::WriteText(work / name, "keep");

  // The program folder does not exist, so nothing the clean-up runs can be found there.
  SystemRunner runner("/nonexistent-program-folder/");
  Error err;
  ASSERT_TRUE(Cleanup(work.path(), runner, &err)) << err.message;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(work.path()))
    left.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared with a
  // sorted list.
  std::sort(left.begin(), left.end());
  // Comparing the whole list catches both kinds of error: a kept file that was deleted, and a
  // leftover such as the script itself.
  EXPECT_EQ(left, (std::vector<std::string>{"new.bmp", "skinwright.sis", "stowfix.dat",
                                            "unstow.dat"}));
}

}  // namespace
}  // namespace sz
