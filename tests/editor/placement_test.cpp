#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "editor/commands.h"
#include "editor/placement.h"
#include "pictures/surface.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz {
namespace {

using test::SameImage;

class PlacementTest : public test::ThemeTest {
 protected:
  // The picture placed on its own (no decorations) through the same object
  // the screens use.
  Image Composed(const std::string& path, const Placement& placement) {
    Error err;
    PlacedPicture placed;
    placed.Reset(PictureFile::Open(path, &err));
    // The check below is an EXPECT because a fatal assertion returns no value and so can't stand
    // in a function that returns an Image.
    Image out;
    EXPECT_TRUE(placed.Compose(placement, &out, &err)) << err.message;
    return out;
  }
};

constexpr Colour kRed = Rgb(200, 0, 0), kGreen = Rgb(0, 180, 0), kBlue = Rgb(0, 0, 190),
                 kYellow = Rgb(210, 200, 0);

// Four quadrants of four colours, meeting at the picture's centre.
Image Quadrants(int w, int h) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.At(x, y) = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow);
  return img;
}

// The largest difference in any one channel: kRed and kGreen are 200 apart, and white is 255 from
// each of the four colours.
int Distance(Colour a, Colour b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                   std::abs(BlueOf(a) - BlueOf(b))});
}

TEST_F(PlacementTest, FillAndFitCentreThePictureAndCoverWhatTheyShould) {
  // Fill takes the larger of the ratios 176 / w and 220 / h, fit the smaller. For 800 x 300 they
  // are 0.22 and 0.73: filled, the sides are cut; fitted, the picture is 176 x 66 with 77 white
  // rows above and below. For 1000 x 1250 both are 0.176, so nothing is left over.
  struct Case {
    int w, h;
    PlaceMode mode;
    bool white_columns, white_rows;  // what a fit leaves uncovered
  } cases[] = {
      {800, 300, PlaceMode::kFill, false, false},  {800, 300, PlaceMode::kFit, false, true},
      {300, 900, PlaceMode::kFill, false, false},  {300, 900, PlaceMode::kFit, true, false},
      {60, 40, PlaceMode::kFill, false, false},    {60, 40, PlaceMode::kFit, false, true},
      {1000, 1250, PlaceMode::kFit, false, false},  // the screen's own shape
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " mode " +
                 std::to_string(static_cast<int>(c.mode)));
    const std::string path = Save("q.bmp", Quadrants(c.w, c.h));
    const Image screen = Composed(path, PlacementFor(c.mode, c.w, c.h));
    // The quadrants meet at the screen's centre (88, 110): the colour turns
    // there, within a pixel, across and down.
    EXPECT_LE(Distance(screen.At(78, 100), kRed), 4);
    EXPECT_LE(Distance(screen.At(98, 100), kGreen), 4);
    EXPECT_LE(Distance(screen.At(78, 120), kBlue), 4);
    EXPECT_LE(Distance(screen.At(98, 120), kYellow), 4);
    // Each count stops at the first pixel nearer to the second colour. White is equally far from
    // both, so the <= carries the count across the white margin of a fit to the picture itself.
    int turn_x = 0, turn_y = 0;
    while (turn_x < kScreenWidth && Distance(screen.At(turn_x, 100), kRed) <= Distance(screen.At(turn_x, 100), kGreen)) ++turn_x;
    while (turn_y < kScreenHeight && Distance(screen.At(78, turn_y), kRed) <= Distance(screen.At(78, turn_y), kBlue)) ++turn_y;
    EXPECT_NEAR(turn_x, kScreenWidth / 2, 1);
    EXPECT_NEAR(turn_y, kScreenHeight / 2, 1);
    EXPECT_EQ(screen.At(0, 110) == kWhite && screen.At(175, 110) == kWhite, c.white_columns);
    EXPECT_EQ(screen.At(88, 0) == kWhite && screen.At(88, 219) == kWhite, c.white_rows);
    // Never more than one edge row or column of white beside the picture.
    EXPECT_NE(screen.At(2, 2) == kWhite && screen.At(2, 217) == kWhite && screen.At(173, 2) == kWhite,
              !c.white_columns && !c.white_rows);
  }
}

TEST_F(PlacementTest, ShrinkingAFineCheckerboardGivesEvenGrey) {
  // Every side exceeds 220, so both modes shrink. The mean of 0 and 255 is 127.5, and averaging
  // the stored channel values must land near it; picking single pixels would give black and white
  // instead.
  for (int side : {333, 400, 1000, 2000}) {
    SCOPED_TRACE(side);
    Image board = Image::Make(side, side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) board.At(x, y) = (x + y) % 2 ? kWhite : kBlack;
    const std::string path = Save("board.bmp", board);
    for (PlaceMode mode : {PlaceMode::kFill, PlaceMode::kFit}) {
      const Placement p = PlacementFor(mode, side, side);
      const Image screen = Composed(path, p);
      // -p.x * p.scale is the screen column of the picture's left edge. A fitted square starts 22
      // rows down, and the 1 added skips an edge pixel that may be mixed with white. A filled one
      // starts 22 columns off the screen, which the loop limits bring back to 0. The picture is
      // centred, so the same margin serves the far side.
      const int x0 = static_cast<int>(std::ceil(-p.x * p.scale)) + 1, y0 = static_cast<int>(std::ceil(-p.y * p.scale)) + 1;
      int low = 255, high = 0;
      for (int y = std::max(y0, 0); y < std::min(kScreenHeight, kScreenHeight - y0); ++y)
        for (int x = std::max(x0, 0); x < std::min(kScreenWidth, kScreenWidth - x0); ++x) {
          const Colour c = screen.At(x, y);
          low = std::min({low, RedOf(c), GreenOf(c), BlueOf(c)});
          high = std::max({high, RedOf(c), GreenOf(c), BlueOf(c)});
        }
      EXPECT_GE(low, 126) << "mode " << static_cast<int>(mode);
      EXPECT_LE(high, 130) << "mode " << static_cast<int>(mode);
    }
  }
}

TEST_F(PlacementTest, EnlargingIsSmoothAndOneToOneIsExact) {
  Image two = Image::Make(2, 1);
  two.At(0, 0) = kBlack;
  two.At(1, 0) = kWhite;
  // At scale 88 the two pixel centres fall at columns 44 and 132, so an even ramp between them
  // gains about 2.9 a column, enough to climb at every step after rounding.
  const Image screen = Composed(Save("two.bmp", two), {0, 0, 88});
  // Left of the first pixel's centre and right of the second's: flat; in
  // between a ramp that climbs every pixel.
  EXPECT_EQ(screen.At(10, 0), kBlack);
  EXPECT_EQ(screen.At(170, 0), kWhite);
  for (int x = 50; x < 125; ++x) EXPECT_LT(RedOf(screen.At(x, 0)), RedOf(screen.At(x + 1, 0))) << x;

  // 1:1 moved anywhere shows the picture's own pixels, white around it.
  Image pic = Image::Make(300, 260);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) pic.At(x, y) = Rgb(x, y, x ^ y);
  const std::string path = Save("pic.bmp", pic);
  // The last two shifts leave white: {-20, 100} in the first 20 columns and the last 60 rows,
  // {200, -50} in the first 50 rows and from column 100 on.
  for (auto [px, py] : {std::pair{0, 0}, {40, 30}, {-20, 100}, {200, -50}}) {
    Image want = Image::Make(kScreenWidth, kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (x + px >= 0 && x + px < pic.width && y + py >= 0 && y + py < pic.height)
          want.At(x, y) = pic.At(x + px, y + py);
    EXPECT_TRUE(SameImage(Composed(path, {double(px), double(py), 1}), want)) << px << "," << py;
  }
}

TEST_F(PlacementTest, ZoomKeepsThePointUnderThePointerWithinItsLimits) {
  const Placement start{100, 50, 0.5};
  // At scale 0.5 the pointer at (40, 60) is over picture point (180, 170); at 0.625 the corner has
  // to be (116, 74) to keep it there.
  const Placement in = Zoomed(start, 1.25, 40, 60, 1000, 800);
  EXPECT_DOUBLE_EQ(in.scale, 0.625);
  EXPECT_DOUBLE_EQ(start.x + 40 / start.scale, in.x + 40 / in.scale);
  EXPECT_DOUBLE_EQ(start.y + 60 / start.scale, in.y + 60 / in.scale);
  // Down to the whole picture, up to 4x; a tiny picture may grow to its fit.
  EXPECT_DOUBLE_EQ(Zoomed(start, 1e-3, 0, 0, 1000, 800).scale, 0.176);
  EXPECT_DOUBLE_EQ(Zoomed(start, 1e3, 0, 0, 1000, 800).scale, 4);
  // The lowest scale is the smaller of 1 and the fit, the highest the larger of 4 and the fit: 100
  // x 100 fits at 1.76 but may go down to 1, and 20 x 20 may reach its fit of 8.8.
  EXPECT_DOUBLE_EQ(Zoomed({0, 0, 1}, 1e-3, 0, 0, 100, 100).scale, 1);
  EXPECT_DOUBLE_EQ(Zoomed({0, 0, 1}, 1e3, 0, 0, 20, 20).scale, 8.8);
  // A drag of 6 screen pixels is 3 picture pixels at scale 2, and the corner moves the other way,
  // from 10 to 7.
  const Placement moved = Moved({10, 20, 2}, 6, -4);
  EXPECT_EQ(moved, (Placement{7, 22, 2}));
}

// A zoom around a point beside a small picture pushes it towards the edge,
// never off: at least 16 pixels of it (or all of it) stay on the screen
// across and down, wherever the zoom goes.
TEST_F(PlacementTest, ZoomNeverPushesThePictureOffTheScreen) {
  struct Case {
    Placement from;
    double factor;
    double at_x, at_y;
    int width, height;
  };
  const Case cases[] = {
      {{0, 0, 1}, 8.8, 170, 215, 20, 20},           // in, far from a tiny picture
      {{0, 0, 1}, 8.8, 175, 0, 10, 300},            // a thin one
      {{-150, -200, 1}, 1.25, 0, 0, 20, 20},        // at the far corner, in around the near one
      {{-150, -200, 4}, 0.8, 175, 219, 300, 200},   // out around the far corner
      {{100, 50, 0.5}, 1.25, 40, 60, 1000, 800},    // a big picture: as before
  };
  for (const Case& c : cases) {
    const Placement to = Zoomed(c.from, c.factor, c.at_x, c.at_y, c.width, c.height);
    // The picture's rectangle on the screen, and how much of it shows.
    const double left = -to.x * to.scale, top = -to.y * to.scale;
    const double right = left + c.width * to.scale, bottom = top + c.height * to.scale;
    const double across = std::min(right, double(kScreenWidth)) - std::max(left, 0.0);
    const double down = std::min(bottom, double(kScreenHeight)) - std::max(top, 0.0);
    EXPECT_GE(across + 1e-9, std::min(16.0, c.width * to.scale)) << c.at_x << "," << c.at_y;
    EXPECT_GE(down + 1e-9, std::min(16.0, c.height * to.scale)) << c.at_x << "," << c.at_y;
  }
  // Where the picture shows well, the point under the pointer stays.
  const Placement start{100, 50, 0.5};
  const Placement in = Zoomed(start, 1.25, 40, 60, 1000, 800);
  EXPECT_DOUBLE_EQ(start.x + 40 / start.scale, in.x + 40 / in.scale);
}

TEST_F(PlacementTest, PlaceRequestsParseOrSayWhy) {
  // The words depend on the picture's size, so parsing gives a request and Resolve works out the
  // placement: centre is ((300 - 176) / 2, (200 - 220) / 2) = (62, -10). A typed scale must be
  // above 0 and at most 64; nan needs refusing too, though every ordering test on it is false.
  struct Case {
    const char* text;
    bool ok;
    Placement want;  // for the 300 x 200 picture
  } cases[] = {
      {"corner", true, {0, 0, 1}},
      {"centre", true, {62, -10, 1}},
      {"fill", true, PlacementFor(PlaceMode::kFill, 300, 200)},
      {"fit", true, PlacementFor(PlaceMode::kFit, 300, 200)},
      {"10,-5.5,0.25", true, {10, -5.5, 0.25}},
      {"0,0,64", true, {0, 0, 64}},
      {"center", false, {}},
      {"0,0,0", false, {}},
      {"0,0,-1", false, {}},
      {"0,0,65", false, {}},
      {"0,0", false, {}},
      {"0,0,1,1", false, {}},
      {"a,0,1", false, {}},
      {"0,0,nan", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    PlaceRequest request;
    std::string reason;
    ASSERT_EQ(ParsePlaceRequest(c.text, &request, &reason), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(Resolve(request, 300, 200), c.want) << c.text;
    else EXPECT_FALSE(reason.empty()) << c.text;
  }
}

TEST_F(PlacementTest, ScreensKeepTheirPlacementUntilTheNextImport) {
  const std::string a = Save("a.bmp", Quadrants(500, 400)), b = Save("b.bmp", Quadrants(90, 70));
  TextOptions options;
  Error err;
  ASSERT_TRUE(ImportPicture(*theme_, 3, a, options, &err)) << err.message;
  const Image corner = theme_->screen(3).drawn();
  EXPECT_EQ(theme_->placed(3).placement(), Placement{});

  const Placement fill = PlacementFor(PlaceMode::kFill, 500, 400);
  int refreshes = 0;
  theme_->screen(3).listener = [&](Surface&, Surface::Event e) { refreshes += e == Surface::Event::kRefresh; };
  ASSERT_TRUE(PlacePicture(*theme_, 3, fill, options, &err)) << err.message;
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(theme_->placed(3).placement(), fill);
  // The decorations are drawn over the placed picture, as the import draws
  // them; the picture shows everywhere else.
  const Image placed = Composed(a, fill), &shown = theme_->screen(3).drawn();
  EXPECT_TRUE(SameImage(test::Crop(shown, 0, 0, kScreenWidth, kSeparatorRow),
                        test::Crop(placed, 0, 0, kScreenWidth, kSeparatorRow)));
  EXPECT_TRUE(SameImage(test::Crop(shown, 1, kWallpaperTop, kScreenWidth - 2, kWallpaperHeight),
                        test::Crop(placed, 1, kWallpaperTop, kScreenWidth - 2, kWallpaperHeight)));
  EXPECT_EQ(shown.At(0, 150), kWhite) << "side line";
  EXPECT_TRUE(SameImage(test::Crop(shown, 0, kSoftKeyTop, kScreenWidth, kSoftKeyHeight),
                        test::Crop(theme_->soft_key_bar(3).drawn(), 0, 0, kScreenWidth, kSoftKeyHeight)));

  // Back to the corner: exactly the import's screen. The stored picture is
  // the file, whole, whatever the placement.
  ASSERT_TRUE(PlacePicture(*theme_, 3, {}, options, &err)) << err.message;
  EXPECT_TRUE(SameImage(theme_->screen(3).drawn(), corner));
  EXPECT_EQ(theme_->screen(3).stored().width(), 500);

  // Leaves the corner first, so that the reset made by the next import can be seen.
  ASSERT_TRUE(PlacePicture(*theme_, 3, fill, options, &err));
  ASSERT_TRUE(ImportPicture(*theme_, 3, b, options, &err)) << err.message;
  EXPECT_EQ(theme_->placed(3).placement(), Placement{}) << "a new picture starts at the corner";
  theme_->screen(3).listener = nullptr;

  EXPECT_FALSE(PlacePicture(*theme_, 1, fill, options, &err)) << "palette 1 shows its sample";
  EXPECT_NE(err.message.find("palette 1"), std::string::npos) << err.message;
}

TEST_F(PlacementTest, MovingWithinTheKeptPictureNeedsNoFile) {
  const std::string path = Save("pic.bmp", Quadrants(900, 700));
  TextOptions options;
  Error err;
  ASSERT_TRUE(ImportPicture(*theme_, 2, path, options, &err)) << err.message;
  const Placement fit = PlacementFor(PlaceMode::kFit, 900, 700);
  ASSERT_TRUE(PlacePicture(*theme_, 2, fit, options, &err)) << err.message;
  // The file changes under the picture: a decode would now be refused.
  test::WriteText(path, "not a picture any more");
  // The scale is unchanged and the fit showed the whole picture, so the pixels kept from it are
  // enough for the move.
  ASSERT_TRUE(PlacePicture(*theme_, 2, Moved(fit, 30, -12), options, &err)) << err.message;
  const Image moved = theme_->screen(2).drawn();
  EXPECT_FALSE(PlacePicture(*theme_, 2, {0, 0, 2}, options, &err)) << "a new zoom reads the file";
  EXPECT_NE(err.message.find(path), std::string::npos) << err.message;
  EXPECT_TRUE(SameImage(theme_->screen(2).drawn(), moved)) << "a failure leaves the screen";
  // The refused placement must not be recorded either, or the theme would disagree with its
  // screen.
  EXPECT_EQ(theme_->placed(2).placement(), Moved(fit, 30, -12));
}

}  // namespace
}  // namespace sz
