/*
 * Runs the built skinwright-cli in a scratch folder with generated pictures and checks its exit
 * code, its stdout, its stderr and the files it leaves behind. Packages, bitmaps and previews are
 * read back through the project's own readers, so the checks look at content and not only at
 * whether a file exists. The tests for missing program files and for option parsing call RunCli
 * and ParseCliArgs directly, since they need a chosen program folder or arguments that cannot be
 * split at spaces. On success stdout carries just the path of the saved package; progress and
 * errors belong on stderr.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "editor/commands.h"
#include "pictures/bmp_write.h"
#include "raster/phone_colours.h"
#include "tests/support/test_kit.h"
#include "tools/bmconv/mbm.h"
#include "tools/makesis/sis_reader.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture object for each test, so each starts with its own dir_ and sees no
// files of another test.
class CliTest : public ::testing::Test {
 protected:
  // Most tests name this folder as the work folder and ArgumentErrors lists it at its end, so it
  // has to exist before the program runs.
  void SetUp() override { fs::create_directories(dir_ / "work"); }

  // Writes a w x h BMP with a fixed pattern and returns its path. The seed shifts red and green,
  // so pictures made with different seeds can be told apart. The exact colours do not matter to
  // the tests: expected screens are made by importing the same file.
  std::string Picture(const char* name, int w, int h, int seed) {
    Image img = Image::Make(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.At(x, y) = Rgb(x * 3 + seed, y + seed, (x ^ y) & 0xFF);
    std::string path = dir_ / name;
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and so do not
    // compile in a function that returns one. ReadAll below has the same limit: after a failed
    // read it still returns, and its caller's own check has to stop the test.
    EXPECT_TRUE(SaveBmp24(path, img, nullptr));
    return path;
  }

  // Runs the built program with `args` split at spaces (the scratch paths
  // have none); returns its exit code, stdout in *out, stderr in *err_text.
  int Run(const std::string& args, std::string* out, std::string* err_text = nullptr) {
    std::vector<std::string> words;
    // Extraction skips any run of white space, so an empty argument or one with a space inside
    // cannot be passed this way. Such values are tested through ParseCliArgs instead.
    std::istringstream split(args);
    for (std::string w; split >> w;) words.push_back(w);
    test::ToolRun run = test::RunTool(test::BuiltProgram("skinwright-cli"), words);
    *out = run.out;
    if (err_text) *err_text = run.err;
    return run.exit_code;
  }

  test::TempFolder dir_;
};

Bytes ReadAll(const std::string& path) {
  Bytes b;
  EXPECT_TRUE(ReadWholeFile(path, &b, nullptr)) << path;
  return b;
}

// Compares the whole destination, case included, and returns the first match or null. The pointer
// leads into sis.records, so it is valid only while that list lives unchanged.
const SisRecord* FindByDestination(const SisContents& sis, const std::string& dest) {
  for (const SisRecord& r : sis.records)
    if (r.destination == dest) return &r;
  return nullptr;
}

// Only palettes 1 and 3 are given a picture. Palettes 2 and 4 must still yield a wallpaper and a
// screen, which the loops over all four check.
TEST_F(CliTest, BuildsTheInstallationFileAndPreview) {
  std::string a = Picture("a.bmp", 200, 230, 1), b = Picture("b.bmp", 90, 120, 50);
  std::string work = dir_ / "work", preview = dir_ / "preview.bmp";
  std::string out, log;
  ASSERT_EQ(Run("--palette 1=" + a + " --palette 3=" + b + " --lines N --wallpaper 2" +
                    " --work-folder " + work + " --preview " + preview,
                &out, &log),
            kCliOk)
      << log;
  const std::string sis_path = work + "/skinwright.sis";
  // An exact comparison: one extra word on stdout would break a script that takes the output as
  // the path.
  EXPECT_EQ(out, test::InPlatformSeparators(sis_path) + "\n");
  EXPECT_NE(log.find("palette 3"), std::string::npos) << "progress goes to stderr: " << log;

  SisContents sis;
  std::string why;
  ASSERT_TRUE(ReadSis(ReadAll(sis_path), &sis, &why)) << why;
  EXPECT_TRUE(sis.crc_ok && sis.uid_checksum_ok);
  // The background has a fixed place on drive c:, while "!" in the other names stands for the
  // drive chosen at installation.
  const SisRecord* background = FindByDestination(sis, "c:\\system\\data\\Backgroundimage.mbm");
  const SisRecord* second = FindByDestination(sis, "!:\\system\\apps\\skinwright\\Wallpaper2.mbm");
  ASSERT_TRUE(background && second);
  // at(0) throws if a record has no blobs, which gtest reports as a failure of this test;
  // operator[] would be undefined there.
  EXPECT_EQ(background->blobs.at(0).data, second->blobs.at(0).data)
      << "the background is wallpaper 2";
  for (int k = 1; k <= 4; ++k) {
    const SisRecord* r = FindByDestination(
        sis, "!:\\system\\apps\\skinwright\\Wallpaper" + std::to_string(k) + ".mbm");
    ASSERT_TRUE(r) << k;
    std::vector<MbmBitmap> bitmaps;
    ASSERT_TRUE(ReadMbm(r->blobs.at(0).data, &bitmaps, &why)) << why;
    // Fatal, because the lines below index the first bitmap.
    ASSERT_EQ(bitmaps.size(), 2u);
    EXPECT_EQ(bitmaps[0].width, 176) << "lines off: wallpapers keep all columns";
    EXPECT_EQ(bitmaps[0].height, 132);
  }

  // The preview is the four screens as the window would compose them, in
  // the colours the phone shows.
  Error err;
  // The expected screens are composed in this process from the same pictures and options as the
  // command line above. What is tested is that the program hands each option to the right palette
  // and lays out the preview correctly. A change to the arguments of Run has to be repeated here,
  // "N" for the lines included.
  auto theme = Theme::Load(std::string(SZ_RUN_DIR) + "/", &err);
  ASSERT_TRUE(theme) << err.message;
  TextOptions options;
  options.lines_text = "N";
  ASSERT_TRUE(ImportPicture(*theme, 1, a, options, &err));
  ASSERT_TRUE(ImportPicture(*theme, 3, b, options, &err));
  auto file = PictureFile::Open(preview, &err);
  ASSERT_TRUE(file) << err.message;
  Image got;
  ASSERT_TRUE(file->DecodeAll(kWhite, &got, &err));
  // Four screens of 176 x 220 side by side: 4 * 176 = 704.
  ASSERT_EQ(got.width, 704);
  ASSERT_EQ(got.height, 220);
  // Screen p starts at column (p - 1) * 176, so pixel 10 of palette 3 is column 362. No
  // --preview-colours was given, so the phone's colours are the expected default. The check is
  // fatal to stop at the first wrong pixel instead of reporting up to 154880 of them.
  for (int p = 1; p <= 4; ++p)
    for (int y = 0; y < 220; ++y)
      for (int x = 0; x < 176; ++x)
        ASSERT_EQ(got.At((p - 1) * 176 + x, y), PhoneColour(theme->screen(p).drawn().At(x, y)))
            << "palette " << p << " at " << x << "," << y;

  // Nothing of the intermediate files is left.
  std::vector<std::string> left;
  // The order of directory_iterator is unspecified, hence the sort before comparing. The preview
  // was saved outside the work folder and so is not in the list.
  for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"skinwright.sis", "stowfix.dat", "unstow.dat"}));
}

TEST_F(CliTest, ArgumentErrors) {
  std::string good = Picture("good.bmp", 10, 10, 0);
  // The program names the files it was given in the platform's separators;
  // an argument it refuses is quoted as typed.
  const auto Shown = test::InPlatformSeparators;
  // The message is matched from the start of a line but need not reach its end, so an entry may
  // stop early; it may also span several lines, as the last one does. An option typed as
  // --preview-scale=9 is quoted back as '--preview-scale 9', while --dither=no, which takes no
  // value, keeps its equals sign.
  struct Case {
    std::string args;
    int exit_code;
    std::string message;
  } cases[] = {
      {"--frobnicate", kCliBadArguments, "Couldn't use '--frobnicate': unknown option (see --help)"},
      {"--palette 5=" + good, kCliBadArguments,
       "Couldn't use '--palette 5=" + good + "': the palette must be 1 to 4"},
      {"--palette 1", kCliBadArguments,
       "Couldn't use '--palette 1': expected N=FILE, for example 1=photo.jpg"},
      {"--lines", kCliBadArguments, "Couldn't use '--lines': a value must follow it"},
      {"--stamp 0", kCliBadArguments, "Couldn't use '--stamp 0': the palette must be 1 to 4"},
      {"--palette 2=" + (dir_ / "missing.jpg") + " --work-folder " +
           (dir_ / "work"),
       kCliUnreadablePicture,
       "Couldn't read '" + Shown(dir_ / "missing.jpg") + "': No such file or directory"},
      // A missing file reads the same wherever it is met.
      {"--from " + (dir_ / "missing.sis") + " --work-folder " + (dir_ / "work"),
       kCliUnreadablePicture,
       "Couldn't read '" + Shown(dir_ / "missing.sis") + "': No such file or directory"},
      {"--palette 2=" + (dir_ / "good.bmp") + " --work-folder " + (dir_ / "work") +
           " --preview " + (dir_ / "no/such/preview.bmp"),
       kCliExportFailed,
       "Couldn't save '" + Shown(dir_ / "no/such/preview.bmp") + "': No such file or directory"},
      // The same palette twice: neither picture silently wins.
      {"--palette 1=" + good + " --palette 1=" + (dir_ / "other.bmp"), kCliBadArguments,
       "Couldn't use '--palette 1=" + (dir_ / "other.bmp") + "': palette 1 already has '" +
           Shown(good) + "'"},
      {"--work-folder " + good, kCliBadArguments, "Couldn't use '" + Shown(good) + "': it is not a folder"},
      // How the preview looks, and Smooth gradients.
      {"--preview-colours rgb --preview " + (dir_ / "p.bmp"), kCliBadArguments,
       "Couldn't use '--preview-colours rgb': expected phone or picture"},
      {"--preview-colours Phone --preview " + (dir_ / "p.bmp"), kCliBadArguments,
       "Couldn't use '--preview-colours Phone': expected phone or picture"},
      {"--preview-colours", kCliBadArguments, "Couldn't use '--preview-colours': a value must follow it"},
      {"--preview-scale 0 --preview " + (dir_ / "p.bmp"), kCliBadArguments,
       "Couldn't use '--preview-scale 0': the scale must be a whole number from 1 to 8"},
      {"--preview-scale=9 --preview " + (dir_ / "p.bmp"), kCliBadArguments,
       "Couldn't use '--preview-scale 9': the scale must be a whole number from 1 to 8"},
      {"--preview-scale 2.0 --preview " + (dir_ / "p.bmp"), kCliBadArguments,
       "Couldn't use '--preview-scale 2.0': the scale must be a whole number from 1 to 8"},
      {"--preview-scale 02 --preview " + (dir_ / "p.bmp"), kCliBadArguments,
       "Couldn't use '--preview-scale 02': the scale must be a whole number from 1 to 8"},
      {"--preview-scale 2", kCliBadArguments,
       "Couldn't use '--preview-scale': there is no --preview to apply it to"},
      {"--preview-colours picture --preview-scale 2", kCliBadArguments,
       "Couldn't use '--preview-colours': there is no --preview to apply it to"},
      {"--dither=no", kCliBadArguments, "Couldn't use '--dither=no': it takes no value"},
      // A preview under a name Save SIS writes or removes would be lost
      // (names match ignoring case, as the clean-up matches them).
      {"--work-folder " + (dir_ / "work") + " --preview " + (dir_ / "work/EidPic0.bmp"),
       kCliBadArguments,
       "Couldn't use '--preview " + Shown(dir_ / "work/EidPic0.bmp") + "': it names 'EidPic0.bmp' in "
       "the work folder, which Save SIS writes or removes; choose another name"},
      {"--work-folder " + (dir_ / "work") + " --preview " + (dir_ / "work/../work/SKINWRIGHT.SIS"),
       kCliBadArguments,
       "Couldn't use '--preview " + Shown(dir_ / "work/../work/SKINWRIGHT.SIS") +
           "': it names 'skinwright.sis' in the work folder"},
      {"--work-folder " + (dir_ / "work") + " --preview " + (dir_ / "work/stowfix.dat"),
       kCliBadArguments,
       "Couldn't use '--preview " + Shown(dir_ / "work/stowfix.dat") + "': it names 'stowfix.dat'"},
      {"--work-folder " + (dir_ / "work") + " --output " + (dir_ / "work/EidPic.mbm"),
       kCliBadArguments,
       "Couldn't use '--output " + Shown(dir_ / "work/EidPic.mbm") + "': it names 'EidPic.mbm'"},
      {"--output", kCliBadArguments, "Couldn't use '--output': a value must follow it"},
      {"--work-folder " + (dir_ / "work") + " --output " + (dir_ / "no/such/theme.sis"),
       kCliExportFailed,
       "Couldn't save '" + Shown(dir_ / "no/such/theme.sis") + "': No such file or directory"},
      {"--wallpaper 7 --work-folder " + (dir_ / "work"), kCliExportFailed,
       "Couldn't build '" + Shown(dir_ / "work/skinwright.sis") +
           "': \"--wallpaper\" must be 1, 2, 3 or 4, the palette whose wallpaper becomes the "
           "phone's background; '7' names none\n"
           "Processing skinwright.pkg...\nskinwright.pkg(6) : error: file not found\n"},
  };
  // The cases share one scratch folder and run in order, so none may leave something that changes
  // the next, and the listing after the loop covers them all.
  for (const Case& c : cases) {
    std::string out, log;
    EXPECT_EQ(Run(c.args, &out, &log), c.exit_code) << c.args << "\n" << log;
    // The message starts a line of stderr (progress lines may come before).
    EXPECT_NE(("\n" + log).find("\n" + c.message), std::string::npos)
        << c.args << "\nwant: " << c.message << "\nstderr: " << log;
    // A failed run must not print a path, or a caller would take it for a finished package.
    EXPECT_TRUE(out.empty()) << c.args;
  }
  // An unreadable picture stops before anything is written; the failed ones
  // leave only the companion files.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_ / "work")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // No skinwright.sis may remain, neither from --wallpaper 7 nor from the run whose --output
  // folder does not exist.
  EXPECT_EQ(left, (std::vector<std::string>{"stowfix.dat", "unstow.dat"}));
}

// --output puts the package under the user's name; the work folder keeps the
// installation file it had.
TEST_F(CliTest, OutputSavesUnderTheGivenName) {
  const std::string work = dir_ / "work", target = dir_ / "mine.sis";
  // The text is not a valid package, so finding it unchanged at the end shows that the file was
  // neither rewritten nor cleaned away.
  test::WriteText(work + "/skinwright.sis", "earlier");
  std::string out, log;
  ASSERT_EQ(Run("--work-folder " + work + " --output " + target, &out, &log), kCliOk) << log;
  EXPECT_EQ(out, test::InPlatformSeparators(target) + "\n");
  SisContents sis;
  std::string why;
  ASSERT_TRUE(ReadSis(ReadAll(target), &sis, &why)) << why;
  EXPECT_TRUE(sis.crc_ok);
  EXPECT_EQ(test::ReadText(work + "/skinwright.sis"), "earlier");
}

// A work folder that does not exist yet is made, parents and all.
TEST_F(CliTest, MakesAMissingWorkFolderWithItsParents) {
  // Neither "themes" nor "summer" exists yet. The preview goes into the same new folder, so the
  // folder has to be made before the preview is saved.
  const std::string work = dir_ / "themes/summer";
  std::string out, log;
  ASSERT_EQ(Run("--quiet --work-folder " + work + " --preview " + work + "/preview.bmp", &out, &log),
            kCliOk)
      << log;
  // --quiet does not silence the path on stdout.
  EXPECT_EQ(out, test::InPlatformSeparators(work + "/skinwright.sis") + "\n");
  EXPECT_TRUE(fs::is_regular_file(work + "/preview.bmp"));
}

// Each of the program's own files missing: exit 5 naming it, before any
// step runs or anything is written.
TEST_F(CliTest, MissingProgramFilesAreNamedBeforeAnyWork) {
  // Nothing on the search path stands in for a missing converter.
  test::ScopedEnvironment path("PATH", dir_ / "work");
  for (const char* missing : {"stowfix.dat", "unstow.dat", "bmconv", "makesis", "sample1.bmp"}) {
    SCOPED_TRACE(missing);
    // A new copy for each round, so that exactly one file is missing at a time.
    test::TempFolder program;
    std::string file = missing;
#ifdef _WIN32
    // Only the tools lack an extension: bmconv becomes bmconv.exe, stowfix.dat stays as it is. The
    // name is used both to skip the file when copying and to find it in the message.
    if (!fs::path(file).has_extension()) file += ".exe";
#endif
    for (const auto& entry : fs::directory_iterator(SZ_RUN_DIR)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name != file)
        test::CopyProgram(entry.path().string(), program / name);
    }
    CliArgs args;
    args.work_folder = dir_ / "fresh";
    std::ostringstream out, log;
    // Called in-process because the program's folder is a parameter here, which lets the
    // incomplete copy stand in for the real one.
    EXPECT_EQ(RunCli(args, program.path(), out, log), kCliCannotStart);
    // With position 0, rfind can match only at the very start, so this also proves that no
    // progress line came before the error.
    EXPECT_EQ(log.str().rfind("Couldn't ", 0), 0u) << log.str();
    // Named as the platform names it: "bmconv" here, "bmconv.exe" on Windows.
    EXPECT_NE(log.str().find("'" + program.path() + file + "'"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("[1/"), std::string::npos) << "no step ran: " << log.str();
    // The check for the program's files therefore has to come before the work folder is made.
    EXPECT_FALSE(fs::exists(dir_ / "fresh"));
  }
}

// The chosen wallpaper ends up as a file name in skinwright.pkg, as the --wallpaper 7 case shows.
// A quote could end that name and a line break could start another line, so such text is refused
// while parsing, whereas a plain wrong number is reported by the export.
TEST(CliArgs, WallpaperThatCouldAddPackageLinesIsRefused) {
  for (const char* value : {"1\r\"/etc/passwd\"-\"c:\\p\"", "1\n", "1\""}) {
    // Both spellings of the option have to reach the same check.
    for (bool inline_value : {false, true}) {
      CliArgs args;
      Error err;
      const std::vector<std::string> argv =
          inline_value ? std::vector<std::string>{std::string("--wallpaper=") + value}
                       : std::vector<std::string>{"--wallpaper", value};
      EXPECT_FALSE(ParseCliArgs(argv, &args, &err)) << value;
      // Unlike other refusals, this one leaves the value out, so its line breaks cannot split the
      // message.
      EXPECT_EQ(err.message,
                "Couldn't use '--wallpaper': the text holds a double quote or a line break, "
                "which no wallpaper's name has");
    }
  }
}

TEST(CliArgs, OptionsKeepTextAsTyped) {
  CliArgs args;
  Error err;
  // Only the first equals sign separates the palette from the file, so "4=x=y.gif" names the file
  // "x=y.gif". The space in " 3" and the small "y" must survive too. The list holds no program
  // name.
  ASSERT_TRUE(ParseCliArgs({"--lines=y", "--wallpaper", " 3", "--palette", "4=x=y.gif",
                            "--stamp", "2", "--quiet"},
                           &args, &err))
      << err.message;
  EXPECT_EQ(args.options.lines_text, "y");
  EXPECT_EQ(args.options.wallpaper_text, " 3");
  // pictures counts from 0, so palette 4 is entry 3, while stamp keeps the number as typed.
  EXPECT_EQ(args.pictures[3], "x=y.gif");
  EXPECT_EQ(args.stamp, 2);
  EXPECT_TRUE(args.quiet);
  CliArgs defaults;
  // With nothing typed, the accessors supply the defaults.
  EXPECT_EQ(defaults.options.lines(), "Y");
  EXPECT_EQ(defaults.options.wallpaper(), "1");
}

}  // namespace
}  // namespace sz
