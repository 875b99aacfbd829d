/*
 * Checks --place in two ways: bad values must give exact messages from ParseCliArgs and the usual
 * exit code from the built program, and good ones must give the same screens as the editor's own
 * ImportPicture and PlacePicture. The second test compares the program's preview with a theme
 * composed in this process.
 */
#include <gtest/gtest.h>

#include "cli/cli.h"
#include "editor/commands.h"
#include "editor/placement.h"
#include "pictures/bmp_write.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

TEST(CliPlace, BadPlacementsAreArgumentErrors) {
  test::TempFolder dir;
  const std::string pic = dir / "p.bmp";
  ASSERT_TRUE(SaveBmp24(pic, Image::Make(30, 20, Rgb(1, 2, 3)), nullptr));
  // The cases cover the palette number, the mode name, a scale of zero or below, a missing "N=",
  // and a placement whose palette has no picture. Messages are compared whole, not as prefixes.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--palette", "1=" + pic, "--place", "5=fill"}, "Couldn't use '--place 5=fill': the palette must be 1 to 4"},
      {{"--palette", "1=" + pic, "--place", "1=stretch"},
       "Couldn't use '--place 1=stretch': expected corner, fill, fit, centre or X,Y,SCALE"},
      {{"--palette", "1=" + pic, "--place=1=0,0,0"},
       "Couldn't use '--place 1=0,0,0': the scale must be more than 0 and at most 64"},
      {{"--palette", "1=" + pic, "--place", "1=3,4,-2"},
       "Couldn't use '--place 1=3,4,-2': the scale must be more than 0 and at most 64"},
      {{"--palette", "1=" + pic, "--place", "fill"}, "Couldn't use '--place fill': expected N=MODE, for example 1=fill"},
      {{"--place", "2=fit"}, "Couldn't use '--place 2': no --palette picture to place on palette 2"},
  };
  for (const Case& c : cases) {
    CliArgs args;
    Error err;
    EXPECT_FALSE(ParseCliArgs(c.args, &args, &err)) << c.message;
    EXPECT_EQ(err.message, c.message);
  }
  // Through the program: the usual exit code and message, nothing written.
  const test::ToolRun run = test::RunTool(test::BuiltProgram("skinwright-cli"),
                                          {"--palette", "1=" + pic, "--place", "1=0,0,0",
                                           "--work-folder", dir.path()});
  EXPECT_EQ(run.exit_code, kCliBadArguments);
  EXPECT_NE(run.err.find("Couldn't use '--place 1=0,0,0'"), std::string::npos) << run.err;
}

TEST(CliPlace, PlacesAsTheWindowDoes) {
  test::TempFolder dir;
  // Larger than a screen in both directions, so scale and offset decide which part is visible. Red
  // reaches 599 / 3 = 199 and green 449 / 2 = 224, so neither exceeds 255.
  Image img = Image::Make(600, 450);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.At(x, y) = Rgb(x / 3, y / 2, (x * y) & 0xFF);
  const std::string pic = dir / "p.bmp", preview = dir / "preview.bmp";
  ASSERT_TRUE(SaveBmp24(pic, img, nullptr));
  // Preview colours are set to "picture" so that the pixels can be compared with drawn() directly,
  // without PhoneColour.
  const test::ToolRun run = test::RunTool(
      test::BuiltProgram("skinwright-cli"),
      {"--palette", "1=" + pic, "--place", "1=fill", "--palette", "2=" + pic, "--place", "2=40,-10,1.5",
       "--palette", "3=" + pic, "--work-folder", dir.path(), "--preview", preview, "--preview-colours", "picture",
       "--quiet"});
  ASSERT_EQ(run.exit_code, kCliOk) << run.err;

  Error err;
  auto theme = Theme::Load(std::string(SZ_RUN_DIR) + "/", &err);
  ASSERT_TRUE(theme) << err.message;
  TextOptions options;
  // Importing comes first, because PlacePicture moves a picture the palette already has. Palette 3
  // gets no placement, which checks that leaving out --place matches a plain import.
  for (int p = 1; p <= 3; ++p) ASSERT_TRUE(ImportPicture(*theme, p, pic, options, &err)) << err.message;
  // The size passed here must be that of the image made above, since the fill placement is worked
  // out from it.
  ASSERT_TRUE(PlacePicture(*theme, 1, PlacementFor(PlaceMode::kFill, 600, 450), options, &err));
  ASSERT_TRUE(PlacePicture(*theme, 2, {40, -10, 1.5}, options, &err));
  auto file = PictureFile::Open(preview, &err);
  ASSERT_TRUE(file) << err.message;
  Image got;
  ASSERT_TRUE(file->DecodeAll(kWhite, &got, &err));
  // Each screen is cut from the preview at (p - 1) * kScreenWidth. Palette 4 was given no picture
  // and isn't compared.
  for (int p = 1; p <= 3; ++p)
    EXPECT_TRUE(test::SameImage(test::Crop(got, (p - 1) * kScreenWidth, 0, kScreenWidth, kScreenHeight),
                                theme->screen(p).drawn()))
        << "palette " << p;
}

}  // namespace
}  // namespace sz
