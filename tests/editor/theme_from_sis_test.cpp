// Reading a theme back from an installation file, from fixtures built in
// memory (the byte-exact round trip through the real export is in tests/cli).
#include <gtest/gtest.h>

#include <functional>

#include "editor/commands.h"
#include "editor/placement.h"
#include "editor/theme_from_sis.h"
#include "pictures/bmp_write.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_sis_fixture.h"

namespace sz {
namespace {

using test::kColour24;
using Fixture = test::ThemeSisFixture;

// The installation file is crossed over both line settings and each background palette, since the
// reader has to work both options out from the contents: wallpapers 174 pixels wide mean lines on,
// 176 mean lines off.
TEST(ThemeFromSis, RebuildsScreensAndBothOptions) {
  for (bool lines : {true, false}) {
    for (int background = 1; background <= kPaletteCount; ++background) {
      SCOPED_TRACE("lines " + std::string(lines ? "on" : "off") + ", background " +
                   std::to_string(background));
      const Fixture fixture(lines, background);
      SisTheme read;
      Error err;
      ASSERT_TRUE(ReadSisTheme(fixture.Sis(), "t.sis", &read, &err)) << err.message;
      EXPECT_EQ(read.lines_on, lines);
      EXPECT_EQ(read.lines_text(), lines ? "Y" : "N");
      EXPECT_EQ(read.wallpaper, background);
      EXPECT_EQ(read.wallpaper_text(), std::to_string(background));
      // Palettes count from 1 and read.screens from 0, so palette 4 is read.screens[3].
      for (int p = 1; p <= kPaletteCount; ++p)
        EXPECT_TRUE(test::SameImage(read.screens[p - 1], fixture.Screen(p))) << "palette " << p;
    }
  }
}

TEST(ThemeFromSis, BackgroundFoundByContentWhenItsSourceNamesNoWallpaper) {
  Fixture fixture(true, 1);
  // The source name holds no palette number, so only the bytes can tell which wallpaper this is.
  // The installed path stays the usual one, because a file without it is refused as having no
  // background.
  fixture.lines["Background"] = "\"bg.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\"";
  // The fixture was made with background 1 but gets palette 3's bytes here, so the answer 3 can
  // come only from comparing contents.
  fixture.raw["bg.mbm"] = fixture.Contents("Wallpaper3.mbm");
  SisTheme read;
  Error err;
  ASSERT_TRUE(ReadSisTheme(fixture.Sis(), "t.sis", &read, &err)) << err.message;
  EXPECT_EQ(read.wallpaper, 3);
}

// The SDK's makesis stores the name of the temporary copy it compressed, with
// digits after it for a second copy of the same file. With two palettes'
// wallpapers alike, comparing contents would pick the wrong one.
TEST(ThemeFromSis, BackgroundFoundByItsLineWhenTwoWallpapersAreAlike) {
  struct Case {
    const char* source;
    int palette;
  };
  // The palette is the digit before the extension, whatever the letter case: "wallpaper4.MBM12"
  // means 4, not 12. Having rows for both 2 and 4 rules out a reader that simply takes the first
  // or the last of the matching wallpapers.
  const Case cases[] = {
      {"X:\\MKS0\\Wallpaper4.mbm0", 4},
      {"X:\\MKS0\\Wallpaper4.mbm", 4},
      {"C:\\Temp\\MKS1\\wallpaper4.MBM12", 4},
      {"X:\\MKS0\\Wallpaper2.mbm1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Fixture fixture(true, 1);
    fixture.wallpapers[1] = fixture.wallpapers[3];  // palettes 2 and 4 alike
    fixture.lines["Background"] =
        "\"" + std::string(c.source) + "\" - \"c:\\system\\data\\Backgroundimage.mbm\"";
    fixture.raw[c.source] = fixture.Contents("Wallpaper" + std::to_string(c.palette) + ".mbm");
    SisTheme read;
    Error err;
    ASSERT_TRUE(ReadSisTheme(fixture.Sis(), "t.sis", &read, &err)) << err.message;
    EXPECT_EQ(read.wallpaper, c.palette);
  }
}

// The files of the attack campaign: each refused, saying why, before memory
// is spent on what it claims (tests/editor/theme_from_sis_budget_test_posix.cpp
// runs them under a memory cap).
TEST(ThemeFromSis, RefusesFilesClaimingFarMoreThanAThemeHolds) {
  // The argument is 96 x 1048576 = 100663296 bytes, the size the fourth reason below quotes.
  const std::vector<hostile::Bomb> bombs = hostile::Bombs(std::uint64_t{96} << 20);
  // The message as it begins and ends (where the listing ran out of its
  // budget depends on the size of the reader's structures).
  struct Reason {
    const char* begins;
    const char* ends;
  };
  // Matched to the bombs by position, so a bomb added or moved in hostile::Bombs needs the same
  // change here. An empty end means that the beginning is the whole message.
  const Reason reasons[] = {
      {"EidPic.mbm holds 50000 bitmaps; expected 5 (the banner and the four top pictures)", ""},
      {"EidPic.mbm in it cannot be read: its data holds 4194372 bytes, more than the 1048576 "
       "expected", ""},
      {"it is not a readable installation file (record ",
       ": the package lines take more than 4194304 bytes to list)"},
      {"EidPic.mbm in it cannot be read: its data holds 100663296 bytes, more than the 1048576 "
       "expected", ""},
      {"EidPic.mbm in it cannot be read: its data holds 2531320 bytes, more than the 1048576 "
       "expected", ""},
  };
  // This has to stop the test rather than just report, because the loop indexes reasons by the
  // number of bombs and one bomb too many would read past the array.
  ASSERT_EQ(bombs.size(), std::size(reasons));
  for (std::size_t i = 0; i < bombs.size(); ++i) {
    SCOPED_TRACE(bombs[i].name);
    SisTheme read;
    Error err;
    EXPECT_FALSE(ReadSisTheme(bombs[i].sis, "t.sis", &read, &err));
    EXPECT_EQ(err.code, ErrorCode::kBadData);
    const std::string begins = std::string("Couldn't open 't.sis': ") + reasons[i].begins;
    const std::string ends = reasons[i].ends;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // "begins with".
    EXPECT_EQ(err.message.rfind(begins, 0), 0u) << err.message;
    // The length is compared first so that the subtraction cannot wrap below zero, and so that the
    // beginning and the end cannot both match the same characters.
    EXPECT_TRUE(err.message.size() >= begins.size() + ends.size() &&
                err.message.compare(err.message.size() - ends.size(), ends.size(), ends) == 0)
        << err.message;
    if (ends.empty()) EXPECT_EQ(err.message, begins);
  }
  // A top picture claiming a vast size in a file small enough to inflate is
  // refused from its header, before its data are decoded.
  Fixture fixture(true, 1);
  Bytes eidpic = test::EncodeBitmaps(fixture.eidpic);
  LeReader trailer(eidpic.data(), eidpic.size());
  // The word at offset 16 says where the trailer starts. The trailer is a 4-byte count followed by
  // 4-byte offsets, so skipping 4 + 2 * 4 = 12 bytes passes the count and the first two offsets.
  trailer.Seek(16);
  trailer.Seek(trailer.U32() + 4 + 2 * 4);  // the third bitmap's offset
  const std::uint32_t third = trailer.U32();
  LeWriter patch(&eidpic);
  // Only the header changes and the data stay small. 65536 x 32768 is 2147483648 pixels, one more
  // than a signed 32-bit number can hold.
  patch.PatchU32(third + 8, 65536);   // width
  patch.PatchU32(third + 12, 32768);  // height
  fixture.raw["EidPic.mbm"] = eidpic;
  SisTheme read;
  Error err;
  EXPECT_FALSE(ReadSisTheme(fixture.Sis(), "t.sis", &read, &err));
  // Bitmaps are counted from 1 with the banner first, so bitmap 3 is top picture 2.
  EXPECT_EQ(err.message, "Couldn't open 't.sis': EidPic.mbm in it is not a readable multi-bitmap "
                         "file (bitmap 3: bitmap of 65536 x 32768 pixels is too large)");
}

// The screens as the import shows them: the side lines, the soft-key bar,
// and the top picture's own separator row (here not the overlay's).
TEST(ThemeFromSis, ApplyDrawsTheImportsDecorationsAndKeepsTheSeparatorRow) {
  for (bool lines : {true, false}) {
    SCOPED_TRACE(lines ? "lines on" : "lines off");
    Error err;
    auto theme = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
    ASSERT_TRUE(theme) << err.message;
    const Fixture fixture(lines, 2);
    SisTheme read;
    ASSERT_TRUE(ReadSisTheme(fixture.Sis(), "t.sis", &read, &err)) << err.message;
    // A picture imported and moved before is forgotten with its placement.
    test::TempFolder dir;
    ASSERT_TRUE(SaveBmp24(dir / "a.bmp", Image::Make(300, 300, 0x123456), &err)) << err.message;
    ASSERT_TRUE(ImportPicture(*theme, 3, dir / "a.bmp", TextOptions{}, &err)) << err.message;
    ASSERT_TRUE(PlacePicture(*theme, 3, PlacementFor(PlaceMode::kFit, 300, 300), TextOptions{}, &err));
    // Applying comes after the import and the placement, so the checks below also show that
    // palette 3's earlier picture no longer has any effect.
    ApplySisTheme(*theme, read);
    for (int p = 1; p <= kPaletteCount; ++p) {
      EXPECT_TRUE(theme->placed(p).empty()) << "palette " << p;
      EXPECT_EQ(theme->placed(p).placement(), Placement{}) << "palette " << p;
      const Image undecorated = fixture.Screen(p);
      Image want = undecorated;
      // With lines off the condition fails at once and nothing is drawn. With lines on, the
      // outermost column on each side turns white, which is why such wallpapers are 176 - 2 = 174
      // wide.
      for (int y = kWallpaperTop; lines && y < kSoftKeyTop; ++y)
        want.At(0, y) = want.At(kScreenWidth - 1, y) = kWhite;
      // The bar's own image starts at row 0, so its row y belongs at kSoftKeyTop + y on the
      // screen.
      for (int y = 0; y < kSoftKeyHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
          want.At(x, kSoftKeyTop + y) = theme->soft_key_bar(p).drawn().At(x, y);
      // A check on the fixture: if its separator pixel had the overlay's colour, the comparison
      // below could not tell whose row was kept. For palettes 1 to 4 the overlay is sampled at
      // rows 132 to 135.
      ASSERT_NE(want.At(5, kSeparatorRow), theme->lines_overlay().drawn().At(5, 131 + p));
      EXPECT_TRUE(test::SameImage(theme->screen(p).drawn(), want)) << "palette " << p;
      // The stored picture is the screen without decorations.
      Image stored;
      ASSERT_TRUE(theme->screen(p).stored().DecodeTopLeft(kScreenWidth, kScreenHeight, &stored, &err));
      EXPECT_TRUE(test::SameImage(stored, undecorated)) << "palette " << p;
    }
  }
}

// Each case takes a sound fixture, spoils one thing in it and expects the message for just that
// fault. The reason is compared as a beginning, so it may stop short, as the one ending in "("
// does.
TEST(ThemeFromSis, RefusesWhatIsNotOurThemeNamingWhatIsWrong) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> spoil;
    const char* reason;
  };
  // The "short top" case captures this by reference, so it has to outlive the table.
  const MbmBitmap small_top = MakeMbmBitmap(Image::Make(kScreenWidth, 60), kColour24, 0, 0);
  const std::vector<Case> cases = {
      {"no EidPic.mbm", [](Fixture& f) { f.lines.erase("EidPic"); },
       "it installs no EidPic.mbm (the top pictures), so it is not a theme"},
      {"no wallpaper 3", [](Fixture& f) { f.lines.erase("Wallpaper3"); },
       "it installs no Wallpaper3.mbm (the wallpaper of palette 3)"},
      {"no background", [](Fixture& f) { f.lines.erase("Background"); },
       "it installs no background image (c:\\system\\data\\Backgroundimage.mbm), so the "
       "wallpaper to install is unknown"},
      {"background of its own",
       [](Fixture& f) {
         // Unlike the earlier test with this line, no wallpaper's bytes are stored under "bg.mbm",
         // so neither name nor contents lead to a palette.
         f.lines["Background"] = "\"bg.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\"";
       },
       "its background image is none of Wallpaper1.mbm to Wallpaper4.mbm"},
      {"EidPic.mbm not a bitmap file", [](Fixture& f) { f.raw["EidPic.mbm"] = Bytes(64, 0x41); },
       "EidPic.mbm in it is not a readable multi-bitmap file ("},
      {"four bitmaps in EidPic.mbm", [](Fixture& f) { f.eidpic.pop_back(); },
       "EidPic.mbm holds 4 bitmaps; expected 5 (the banner and the four top pictures)"},
      {"short top", [&](Fixture& f) { f.eidpic[2] = small_top; },
       "top picture 2 in EidPic.mbm is 176 x 60 pixels at 24-bit colour; expected 176 x 68 pixels "
       "at 24-bit colour"},
      {"16-bit top",
       [](Fixture& f) {
         // Index 0 is the banner, so top picture 1 is at index 1. The size is right and only the
         // colour depth is wrong.
         f.eidpic[1] = MakeMbmBitmap(Image::Make(kScreenWidth, kTopBandHeight), {16, true}, 0, 0);
       },
       "top picture 1 in EidPic.mbm is 176 x 68 pixels at 16-bit colour; expected 176 x 68 pixels "
       "at 24-bit colour"},
      {"narrow wallpaper",
       [](Fixture& f) {
         // The first index is the palette less one, the second the bitmap within that palette's
         // file.
         f.wallpapers[1][0] = MakeMbmBitmap(Image::Make(170, kWallpaperHeight), kColour24, 0, 0);
       },
       "the wallpaper in Wallpaper2.mbm is 170 x 132 pixels at 24-bit colour; expected 176 x 132 "
       "(lines off) or 174 x 132 (lines on) at 24-bit colour"},
      {"grey wallpaper",
       [](Fixture& f) {
         // 174 is a valid width, so the refusal must come from the colour depth alone.
         f.wallpapers[3][0] = MakeMbmBitmap(Image::Make(174, kWallpaperHeight), {8, false}, 0, 0);
       },
       "the wallpaper in Wallpaper4.mbm is 174 x 132 pixels at 8-bit grey; expected 176 x 132 "
       "(lines off) or 174 x 132 (lines on) at 24-bit colour"},
      {"wallpaper widths differ",
       [](Fixture& f) {
         // 176 is a valid width too, so this wallpaper passes on its own and fails only beside the
         // 174 of Wallpaper1.mbm.
         f.wallpapers[2][0] = MakeMbmBitmap(Image::Make(176, kWallpaperHeight), kColour24, 0, 0);
       },
       "the wallpaper in Wallpaper3.mbm is 176 wide but the one in Wallpaper1.mbm is 174: lines "
       "around are on for all four or for none"},
      {"empty wallpaper file", [](Fixture& f) { f.wallpapers[0].clear(); },
       "Wallpaper1.mbm holds no bitmap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines on makes the sound wallpapers 174 wide, which the case of differing widths relies on.
    Fixture fixture(true, 1);
    c.spoil(fixture);
    SisTheme read;
    // A marker that differs from the fixture's background 1, so a reader that filled in its result
    // before refusing would be caught.
    read.wallpaper = 3;
    Error err;
    EXPECT_FALSE(ReadSisTheme(fixture.Sis(), "/x/t.sis", &read, &err));
    EXPECT_EQ(err.code, ErrorCode::kBadData);
    EXPECT_EQ(err.message.rfind(std::string("Couldn't open '/x/t.sis': ") + c.reason, 0), 0u)
        << err.message;
    EXPECT_EQ(read.wallpaper, 3) << "a refused file changes nothing";
    EXPECT_TRUE(read.screens[0].empty());
  }
}

TEST(ThemeFromSis, RefusesDamagedAndCutFilesCleanly) {
  const Bytes good = Fixture(false, 4, true).Sis();
  Error err;
  SisTheme read;
  ASSERT_TRUE(ReadSisTheme(good, "t.sis", &read, &err)) << err.message;

  Bytes damaged = good;
  damaged[0x10] ^= 0x01;  // the stored CRC
  EXPECT_FALSE(ReadSisTheme(damaged, "t.sis", &read, &err));
  EXPECT_EQ(err.message, "Couldn't open 't.sis': the installation file is damaged: its CRC does "
                         "not match its content");

  EXPECT_FALSE(ReadSisTheme(Bytes(good.begin(), good.begin() + 8), "t.sis", &read, &err));
  EXPECT_EQ(err.message.rfind("Couldn't open 't.sis': it is not a readable installation file (", 0), 0u)
      << err.message;
  // Covers each shorter length, from the empty file to one lacking only its last byte. Each cut
  // gets its own Error, since err already holds kBadData and could hide a refusal that sets no
  // code.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(), good.begin() + n);
    Error cut_err;
    ASSERT_FALSE(ReadSisTheme(cut, "t.sis", &read, &cut_err)) << "cut at " << n;
    ASSERT_EQ(cut_err.code, ErrorCode::kBadData) << "cut at " << n;
  }

  // A file that is not there has its own code, kNotFound, and the message must give its path.
  test::TempFolder dir;
  EXPECT_FALSE(ReadSisThemeFile(dir / "missing.sis", &read, &err));
  EXPECT_EQ(err.code, ErrorCode::kNotFound);
  EXPECT_NE(err.message.find(dir / "missing.sis"), std::string::npos) << err.message;
}

// Only the last extension counts, in any letter case: "a.sis.jpg" is not a theme file, and "sis"
// has no dot. The bare name ".sis" does count.
TEST(ThemeFromSis, ThemeFilesAreTheOnesNamedSis) {
  for (const char* name : {"a.sis", "/x/Summer.SIS", "b.Sis", ".sis"}) EXPECT_TRUE(IsThemeFile(name)) << name;
  for (const char* name : {"a.bmp", "sis", "a.sisx", "a.sis.jpg", ""}) EXPECT_FALSE(IsThemeFile(name)) << name;
}

}  // namespace
}  // namespace sz
