// The phone view's logic without a toolkit: the zoom it fits, what it draws
// (each screen pixel a crisp block, the phone's colours, before / after, the
// indicators over a copy only), where a window point lands on the screen,
// the phone layout file, and how it follows the main window.
#include "app/phone_view.h"

#include <gtest/gtest.h>

#include "editor/placement.h"
#include "pictures/bmp_write.h"
#include "raster/phone_colours.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using test::SameImage;
using test::TempFolder;

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";

class QuietView : public FormView {
 public:
  std::string AskFileToOpen(const OpenDialogRequest&) override { return {}; }
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  void SetBusy(bool) override {}
  int SelectedTabIndex() const override { return tab_index; }
  std::string LinesText() const override { return "Y"; }
  std::string WallpaperText() const override { return "1"; }
  int tab_index = 0;
  std::vector<Message> messages;
};

class RecordingWindow : public PhoneViewWindow {
 public:
  void Repaint() override { ++repaints; }
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  int repaints = 0;
  std::vector<Message> messages;
};

// A screen of distinct colours, most of them changed by the phone's
// colours: pixel (x, y) is (x, y, 3x + 5y) in the low bits.
Image Pattern() {
  Image image = Image::Make(kScreenWidth, kScreenHeight);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.At(x, y) = Rgb(x, y, 3 * x + 5 * y);
  return image;
}

class PhoneViewTest : public testing::Test {
 protected:
  void SetUp() override {
    Error err;
    auto theme = Theme::Load(kAssets, &err);
    ASSERT_TRUE(theme) << err.message;
    theme->work_folder = folder_.path();
    logic_ = std::make_unique<FormLogic>(std::move(theme), view_);
    phone_ = std::make_unique<PhoneView>(*logic_, window_, kAssets);
  }
  Surface& Screen(int palette) { return logic_->theme().screen(palette); }
  void ShowPattern(int palette) {
    Error err;
    ASSERT_TRUE(Screen(palette).AssignPicture(StoredPicture(Pattern()), &err)) << err.message;
  }
  // The screen `i` of the view's picture, at its own size: the top-left
  // pixel of each block.
  Image ShownScreen(int i) {
    const Image& picture = phone_->Picture();
    const PhoneViewGeometry g = phone_->Geometry();
    Image screen = Image::Make(kScreenWidth, kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        screen.At(x, y) = picture.At(g.screen_rects[i].left + x * g.zoom, g.screen_rects[i].top + y * g.zoom);
    return screen;
  }
  static Image InPhoneColours(const Image& image) {
    Image out = image;
    ToPhoneColours(image, &out);
    return out;
  }

  TempFolder folder_;
  QuietView view_;
  RecordingWindow window_;
  std::unique_ptr<FormLogic> logic_;
  std::unique_ptr<PhoneView> phone_;
};

TEST(PhoneViewZoom, FitsTheLargestWholeZoomFromOneToEight) {
  // One phone at 1x takes 212 x 292 pixels; before / after 424 x 306.
  struct Case {
    PixelSize client;
    bool before_after;
    int zoom;
  } cases[] = {
      {{0, 0}, false, 1},         {{211, 291}, false, 1},    {{212, 292}, false, 1},
      {{424, 583}, false, 1},     {{424, 584}, false, 2},    {{636, 876}, false, 3},
      {{1696, 2336}, false, 8},   {{5000, 5000}, false, 8},  {{848, 612}, true, 2},
      {{847, 612}, true, 1},      {{1696, 2000}, true, 4},   {{3392, 2448}, true, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PhoneView::FittedZoom(c.client, c.before_after), c.zoom)
        << c.client.width << " x " << c.client.height << (c.before_after ? " before/after" : "");
  EXPECT_EQ(PhoneView::ContentSize(3, false).width, 3 * 212);
  EXPECT_EQ(PhoneView::ContentSize(3, true).height, 3 * 306);
}

TEST_F(PhoneViewTest, ChosenZoomWinsOverTheFitAndKeysStepItWithinOneToEight) {
  phone_->SetClientSize({1000, 1000});
  EXPECT_EQ(phone_->Zoom(), 3);
  struct Step {
    FormKey key;
    int zoom;
  } steps[] = {{FormKey::kPlus, 4}, {FormKey::kEquals, 5}, {FormKey::kPlus, 6}, {FormKey::kPlus, 7},
               {FormKey::kPlus, 8}, {FormKey::kPlus, 8},   {FormKey::kMinus, 7}};
  for (const Step& s : steps) {
    EXPECT_TRUE(phone_->Key(s.key));
    EXPECT_EQ(phone_->Zoom(), s.zoom);
  }
  EXPECT_FALSE(phone_->Key(FormKey::kOther));
  phone_->Wheel({0, 0}, -240, true);  // Ctrl: the view's zoom, one step
  EXPECT_EQ(phone_->Zoom(), 6);
  phone_->SetZoom(1);
  EXPECT_TRUE(phone_->Key(FormKey::kMinus));
  EXPECT_EQ(phone_->Zoom(), 1);
  // "Zoom to fit" from the menu goes back to the fit.
  for (const PhoneViewMenuEntry& entry : phone_->Menu())
    if (entry.command == PhoneViewCommand::kZoomToFit) phone_->Run(entry);
  EXPECT_EQ(phone_->chosen_zoom(), 0);
  EXPECT_EQ(phone_->Zoom(), 3);
}

// Each screen pixel is an exact zoom x zoom block, never smoothed, at every
// zoom; in the phone's colours when they are on; and a window point maps
// back to the pixel whose block it is in.
TEST_F(PhoneViewTest, EveryScreenPixelIsAnExactBlockAndPointsMapBackToIt) {
  ShowPattern(1);
  const Image pattern = Pattern();
  for (bool phone : {false, true}) {
    logic_->SetPhoneColours(phone);
    const Image want = phone ? InPhoneColours(pattern) : pattern;
    for (int zoom : {1, 2, 3, 5, 8}) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << (phone ? " phone colours" : ""));
      phone_->SetClientSize(PhoneView::ContentSize(zoom, false));
      phone_->SetZoom(zoom);
      const Image& picture = phone_->Picture();
      const PixelRect s = phone_->Geometry().screen_rects[0];
      ASSERT_EQ(s.width, zoom * kScreenWidth);
      int wrong = 0;
      for (int y = 0; y < s.height && wrong < 5; ++y)
        for (int x = 0; x < s.width && wrong < 5; ++x) {
          const Colour got = picture.At(s.left + x, s.top + y);
          if (got != want.At(x / zoom, y / zoom)) {
            ADD_FAILURE() << "window pixel " << x << ", " << y << " of the screen";
            ++wrong;
          }
        }
      // Every point of a block maps to its pixel; points beside the
      // screen map outside it, counting on past the edge.
      struct Probe {
        PixelPoint at;
        PixelPoint pixel;
      } probes[] = {
          {{s.left, s.top}, {0, 0}},
          {{s.left + zoom - 1, s.top + zoom - 1}, {0, 0}},
          {{s.left + zoom, s.top + 2 * zoom}, {1, 2}},
          {{s.left + s.width - 1, s.top + s.height - 1}, {175, 219}},
          {{s.left - 1, s.top - 1}, {-1, -1}},
          {{s.left - zoom - 1, s.top + s.height}, {-2, 220}},
      };
      for (const Probe& p : probes) {
        const PixelPoint got = phone_->ScreenPixel(p.at, 0);
        EXPECT_EQ(got.x, p.pixel.x) << p.at.x << ", " << p.at.y;
        EXPECT_EQ(got.y, p.pixel.y) << p.at.x << ", " << p.at.y;
      }
    }
  }
}

TEST_F(PhoneViewTest, BeforeAfterShowsTheStoredPixelsBesideThePhoneColours) {
  ShowPattern(1);
  phone_->SetClientSize({2000, 1000});
  for (bool phone : {true, false}) {
    logic_->SetPhoneColours(phone);
    phone_->SetBeforeAfter(true);
    ASSERT_EQ(phone_->Geometry().screens, 2);
    EXPECT_TRUE(SameImage(ShownScreen(0), Pattern())) << "before: the 24-bit screen";
    EXPECT_TRUE(SameImage(ShownScreen(1), InPhoneColours(Pattern()))) << "after: the phone's colours";
    EXPECT_LE(phone_->Geometry().screen_rects[0].left + phone_->Geometry().screen_rects[0].width,
              phone_->Geometry().bodies[1].left)
        << "side by side";
  }
}

// With Smooth gradients on, the screen holds the dithered picture; the
// "before" side shows it composed undithered, the "after" side the screen in
// the phone's colours.
TEST_F(PhoneViewTest, BeforeAfterWithDitheringShowsThePictureUndithered) {
  const std::string path = folder_ / "ramp.bmp";
  Image ramp = Image::Make(kScreenWidth, kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ramp.At(x, y) = Rgb(x, x + y / 4, 200 - x / 2);
  ASSERT_TRUE(SaveBmp24(path, ramp, nullptr));
  logic_->ImportFile(path);
  ASSERT_TRUE(view_.messages.empty());
  const Image plain = Screen(1).drawn();
  logic_->SetDither(true);
  const Image dithered = Screen(1).drawn();
  ASSERT_FALSE(SameImage(plain, dithered)) << "dithering changed the screen";
  phone_->SetClientSize({2000, 1000});
  phone_->SetBeforeAfter(true);
  EXPECT_TRUE(SameImage(ShownScreen(0), plain)) << "before: the picture undithered";
  EXPECT_TRUE(SameImage(ShownScreen(1), InPhoneColours(dithered))) << "after: as the phone shows it";
}

// The indicators are drawn over the view's copy, inside their rectangles
// only; the screen's own pixels (what goes into the package) stay.
TEST_F(PhoneViewTest, IndicatorsDrawInsideTheirRectanglesOverACopyOnly) {
  ShowPattern(2);
  view_.tab_index = 1;
  logic_->SetPhoneColours(false);
  const Image before = Screen(2).drawn();
  phone_->SetClientSize({500, 700});
  const Image plain = ShownScreen(0);
  phone_->SetIndicators(true);
  ASSERT_TRUE(phone_->indicators());
  EXPECT_TRUE(window_.messages.empty());
  const Image marked = ShownScreen(0);

  PhoneLayout layout;
  Error err;
  ASSERT_TRUE(LoadPhoneLayout(kAssets + kPhoneLayoutFile, &layout, &err)) << err.message;
  std::array<int, kIndicatorCount> changed{};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      if (marked.At(x, y) == plain.At(x, y)) continue;
      int inside = -1;
      for (int i = 0; i < kIndicatorCount; ++i) {
        const IndicatorRect& r = layout.rects[i];
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) inside = i;
      }
      ASSERT_GE(inside, 0) << "pixel " << x << ", " << y << " changed outside every indicator";
      ++changed[inside];
    }
  for (int i = 0; i < kIndicatorCount; ++i) EXPECT_GT(changed[i], 8) << kIndicatorNames[i] << " drawn";
  EXPECT_TRUE(SameImage(Screen(2).drawn(), before)) << "the screen's own pixels";
  EXPECT_FALSE(Screen(2).stored().empty());

  phone_->SetIndicators(false);
  EXPECT_TRUE(SameImage(ShownScreen(0), plain));
}

TEST_F(PhoneViewTest, AnUnreadableLayoutIsToldOnceAndTheViewGoesWithoutIndicators) {
  struct Case {
    const char* text;  // null: no file
    const char* told;
  } cases[] = {
      {nullptr, "phone-layout'"},
      {"clock 1 2 3\n", "line 1 'clock 1 2 3': expected a name and four numbers"},
  };
  for (const Case& c : cases) {
    TempFolder assets;
    if (c.text) test::WriteText(assets / kPhoneLayoutFile, c.text);
    RecordingWindow window;
    PhoneView phone(*logic_, window, assets.path());
    phone.SetClientSize({300, 400});
    const Image plain = phone.Picture();
    phone.SetIndicators(true);
    EXPECT_FALSE(phone.indicators());
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_TRUE(window.messages[0].failure);
    EXPECT_NE(window.messages[0].text.find(c.told), std::string::npos) << window.messages[0].text;
    EXPECT_NE(window.messages[0].text.find("without the phone's indicators"), std::string::npos);
    EXPECT_TRUE(SameImage(phone.Picture(), plain));
  }
}

// A copy of the layout in the work folder (the user's own, where an
// installed program's folder is not) is read before the asset folder's.
TEST_F(PhoneViewTest, TheWorkFolderCopyOfTheLayoutComesFirst) {
  phone_->SetClientSize({300, 400});
  const Image plain = phone_->Picture();
  std::string none;
  for (const char* name : kIndicatorNames) none += std::string(name) + " 0 0 0 0\n";
  test::WriteText(folder_ / kPhoneLayoutFile, none);
  phone_->SetIndicators(true);
  ASSERT_TRUE(phone_->indicators());
  EXPECT_TRUE(SameImage(phone_->Picture(), plain)) << "nothing to draw";

  phone_->SetIndicators(false);
  test::WriteText(folder_ / kPhoneLayoutFile, "clock 0 0 1 1 1\n");
  phone_->SetIndicators(true);
  EXPECT_FALSE(phone_->indicators());
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_TRUE(window_.messages[0].text.starts_with("Couldn't read '" + folder_ / kPhoneLayoutFile + "': line 1"))
      << window_.messages[0].text;
}

// The view follows the main window: a tab switch, a refresh of the
// selected screen and Phone colours toggled in either window repaint it
// with what the screen shows now; other screens' refreshes do not.
TEST_F(PhoneViewTest, FollowsTabSwitchesRefreshesAndThePhoneColoursToggle) {
  ShowPattern(3);
  phone_->SetClientSize({400, 600});
  logic_->SetPhoneColours(false);
  EXPECT_FALSE(SameImage(ShownScreen(0), Pattern()));  // palette 1's sample

  int repaints = window_.repaints;
  view_.tab_index = 2;
  logic_->TabStrip1Click();
  EXPECT_GT(window_.repaints, repaints);
  EXPECT_TRUE(SameImage(ShownScreen(0), Pattern()));

  repaints = window_.repaints;
  Screen(1).Refresh();
  EXPECT_EQ(window_.repaints, repaints) << "palette 1 is not shown";
  ASSERT_TRUE(Screen(3).AssignPicture(StoredPicture(Image::Make(4, 4, kBlack)), nullptr));
  Screen(3).Refresh();
  EXPECT_GT(window_.repaints, repaints);
  EXPECT_EQ(ShownScreen(0).At(0, 0), kBlack);
  ShowPattern(3);
  Screen(3).Refresh();

  // The toggle from the main window, then from the view's own menu.
  repaints = window_.repaints;
  logic_->SetPhoneColours(true);
  EXPECT_GT(window_.repaints, repaints);
  EXPECT_TRUE(SameImage(ShownScreen(0), InPhoneColours(Pattern())));
  for (const PhoneViewMenuEntry& entry : phone_->Menu())
    if (entry.command == PhoneViewCommand::kPhoneColours) {
      EXPECT_TRUE(entry.checked);
      phone_->Run(entry);
    }
  EXPECT_FALSE(logic_->phone_colours());
  EXPECT_TRUE(SameImage(ShownScreen(0), Pattern()));

  // A closed view stops listening.
  phone_.reset();
  repaints = window_.repaints;
  Screen(3).Refresh();
  logic_->TabStrip1Click();
  EXPECT_EQ(window_.repaints, repaints);
}

// Dragging and the wheel on the view's screen place the picture as the
// main window's screen does, in screen pixels, through the same routines.
TEST_F(PhoneViewTest, DragAndWheelPlaceThePictureInScreenPixels) {
  Image stripes = Image::Make(400, 300);
  for (int y = 0; y < stripes.height; ++y)
    for (int x = 0; x < stripes.width; ++x) stripes.At(x, y) = (x / 8) % 2 ? kWhite : Rgb(0, 90, 200);
  Error err;
  ASSERT_TRUE(SaveBmp24(folder_ / "stripes.bmp", stripes, &err)) << err.message;
  logic_->ImportFile(folder_ / "stripes.bmp");
  ASSERT_TRUE(view_.messages.empty());
  phone_->SetClientSize({2000, 1000});
  phone_->SetBeforeAfter(true);
  phone_->SetZoom(3);

  const Placement start = logic_->theme().placed(1).placement();
  for (int screen : {0, 1}) {
    const PixelRect s = phone_->Geometry().screen_rects[screen];
    const Placement from = logic_->theme().placed(1).placement();
    // From screen pixel (20, 30) to (8, 35), the pointer ending up on the
    // other screen's side of the window does not matter.
    phone_->Press({s.left + 20 * 3 + 2, s.top + 30 * 3});
    phone_->Drag({s.left + 8 * 3, s.top + 35 * 3 + 2});
    phone_->Release();
    EXPECT_EQ(logic_->theme().placed(1).placement(), Moved(from, -12, 5)) << "screen " << screen;
  }
  EXPECT_NE(logic_->theme().placed(1).placement(), start);

  // A press beside the screens starts no drag.
  const Placement placed = logic_->theme().placed(1).placement();
  phone_->Press({5, 5});
  phone_->Drag({300, 300});
  phone_->Release();
  EXPECT_EQ(logic_->theme().placed(1).placement(), placed);

  // The wheel zooms the picture around the screen pixel under the pointer.
  const PixelRect s = phone_->Geometry().screen_rects[1];
  phone_->Wheel({s.left + 50 * 3 + 1, s.top + 60 * 3 + 2}, 120, false);
  const PlacedPicture& picture = logic_->theme().placed(1);
  EXPECT_EQ(picture.placement(),
            Zoomed(placed, kZoomStep, 50, 60, picture.width(), picture.height()));
  EXPECT_EQ(phone_->Zoom(), 3) << "the view's zoom stays";
  // What the screen now shows is what the view shows.
  EXPECT_TRUE(SameImage(ShownScreen(0), Screen(1).drawn()));
}

TEST(PhoneLayoutTest, TheAssetFileHoldsTheIdleLayoutUnderTheBanner) {
  PhoneLayout layout;
  Error err;
  ASSERT_TRUE(LoadPhoneLayout(kAssets + kPhoneLayoutFile, &layout, &err)) << err.message;
  const PhoneLayout want = {{{
      {0, 12, 12, 29},     // signal bars
      {0, 41, 12, 15},     // signal icon
      {164, 12, 12, 29},   // battery bars
      {164, 41, 12, 15},   // battery icon
      {12, 12, 44, 44},    // clock
      {56, 12, 108, 44},   // operator
      {0, 200, 88, 20},    // left soft key
      {88, 200, 88, 20},   // right soft key
  }}};
  EXPECT_EQ(layout, want);
}

TEST(PhoneLayoutTest, ReadsWhatItShouldAndRefusesTheRestWithTheLine) {
  const std::string all =
      "signal-bars 0 0 12 29\nsignal-icon 0 29 12 15\nbattery-bars 164 0 12 29\n"
      "battery-icon 164 29 12 15\nclock 12 0 44 44\noperator 56 0 108 44\n"
      "left-softkey 0 200 88 20\n";
  const std::string last = "right-softkey 88 200 88 20\n";
  struct Case {
    std::string text;
    const char* error;  // null: read; else the end of the message
  } cases[] = {
      {all + last, nullptr},
      {"\xEF\xBB\xBF# a comment\r\n\r\n  " + all + "\t" + "right-softkey\t88 200 88 20 # on\r\n", nullptr},
      {all + "right-softkey 0 0 0 0", nullptr},  // not drawn; no line end at the end
      {all, "'right-softkey' is not given"},
      {all + last + "clock 1 1 1 1\n", "line 9 'clock 1 1 1 1': 'clock' is given twice"},
      {all + "right-soft-key 88 200 88 20\n",
       "line 8 'right-soft-key 88 200 88 20': unknown name; the names are signal-bars, signal-icon, "
       "battery-bars, battery-icon, clock, operator, left-softkey, right-softkey"},
      {all + "right-softkey 88 200 88\n", "line 8 'right-softkey 88 200 88': expected a name and four numbers: x y width height"},
      {all + "right-softkey 88 200 88 20 1\n", "line 8 'right-softkey 88 200 88 20 1': more than a name and four numbers"},
      {all + "right-softkey 88 -1 88 20\n", "'-1' is not a whole number from 0 to 9999"},
      {all + "right-softkey 88 2x0 88 20\n", "'2x0' is not a whole number from 0 to 9999"},
      {all + "right-softkey 88 99999999999 88 20\n", "is not a whole number from 0 to 9999"},
      {all + "right-softkey 89 200 88 20\n", "line 8 'right-softkey 89 200 88 20': the rectangle reaches outside the 176 x 220 screen"},
      {all + "right-softkey 88 201 88 20\n", "the rectangle reaches outside the 176 x 220 screen"},
      {all + "right-softkey 88 200 88 20\x01\n", "line 8 'right-softkey 88 200 88 20?': '20?' is not a whole number from 0 to 9999"},
      {std::string(kPhoneLayoutMaxBytes + 1, '#'), "the file is too large for a phone layout"},
  };
  for (const Case& c : cases) {
    PhoneLayout layout;
    Error err;
    const bool read = ParsePhoneLayout(c.text, "layout", &layout, &err);
    if (!c.error) {
      EXPECT_TRUE(read) << err.message;
      EXPECT_EQ(layout[Indicator::kClock], (IndicatorRect{12, 0, 44, 44}));
      continue;
    }
    EXPECT_FALSE(read) << c.error;
    EXPECT_EQ(err.code, c.text.size() > kPhoneLayoutMaxBytes ? ErrorCode::kTooLarge : ErrorCode::kBadData);
    EXPECT_TRUE(err.message.starts_with("Couldn't read 'layout': ")) << err.message;
    EXPECT_TRUE(err.message.ends_with(c.error)) << err.message;
  }
}

}  // namespace
}  // namespace sz
