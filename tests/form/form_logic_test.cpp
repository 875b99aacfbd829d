// Form1's logic without a toolkit: the layout both windows build, the font
// fitting, and every event routine driven through a fake view. The core's own
// results are checked in editor_tests and export_tests; here the expected
// pixels come from the same core calls made on a twin theme.
#include "app/form_logic.h"

#include <filesystem>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "editor/commands.h"
#include "editor/placement.h"
#include "os/process.h"
#include "os/settings.h"
#include "os/utf8_path.h"
#include "pictures/bmp_write.h"
#include "raster/phone_colours.h"
#include "editor/theme_from_sis.h"
#include "tests/support/test_kit.h"
#include "tests/form/form_fixture.h"
#include "tests/support/theme_sis_fixture.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::SameImage;
using test::TempFolder;
using test::FakeView;
using test::FormLogicTest;
using test::LoadTheme;
using test::kAssets;


TEST(Form1LayoutTest, ControlsInStackingOrderWithTheirPlacesAndTexts) {
  auto theme = LoadTheme("/w/");
  ASSERT_TRUE(theme);
  const std::vector<Control> controls = Form1Controls(*theme, kAssets);

  // Bottom of the stacking order first; "pWindow" surfaces by what they show.
  std::vector<Surface*> surfaces = {&theme->work_canvas(), &theme->banner(), &theme->lines_overlay()};
  for (int p = 4; p >= 1; --p) surfaces.push_back(&theme->soft_key_bar(p));
  for (int p = 4; p >= 1; --p) surfaces.push_back(&theme->screen(p));
  const std::vector<std::string> names = {
      "Label1", "Label3", "pWindow", "pWindow", "pWindow", "pWindow", "pWindow", "pWindow",
      "pWindow", "Frame1", "Label2", "Picture1", "Command1", "Command2", "TabStrip1", "pWindow",
      "pWindow", "pWindow", "pWindow", "wallpaper", "test", "Lines"};
  ASSERT_EQ(controls.size(), names.size());
  std::size_t next_surface = 0;
  std::map<std::string, const Control*> by_name;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(controls[i].name, names[i]) << i;
    if (controls[i].kind == ControlKind::kSurface) {
      ASSERT_LT(next_surface, surfaces.size());
      EXPECT_EQ(controls[i].surface, surfaces[next_surface++]) << i;
      // Each at the same top-left corner, inside the tab strip.
      EXPECT_EQ(Pixels(controls[i].place).left, 16);
      EXPECT_EQ(Pixels(controls[i].place).top, 40);
    }
    by_name[controls[i].name] = &controls[i];
  }
  EXPECT_EQ(next_surface, surfaces.size());

  // Places in pixels at 96 dpi (twips / 15) and at 144 dpi (half as much
  // again), relative to the client area or to Frame1.
  struct Case {
    const char* name;
    ControlKind kind;
    PixelRect at96, at144;
    std::string text;
    std::vector<std::string> items;
    Command command;
  };
  const Case cases[] = {
      {"TabStrip1", ControlKind::kTabStrip, {8, 8, 193, 265}, {12, 12, 289, 397}, "",
       {"Blue Sky", "Beach", "City", "Magenta"}, Command::kTabStrip1Click},
      {"Command1", ControlKind::kButton, {208, 8, 113, 33}, {312, 12, 169, 49},
       "Import Bitmap for current palette", {}, Command::kCommand1Click},
      {"Command2", ControlKind::kButton, {208, 40, 113, 33}, {312, 60, 169, 49}, "Save SIS", {},
       Command::kCommand2Click},
      {"Frame1", ControlKind::kFrame, {216, 80, 97, 137}, {324, 120, 145, 205}, "Created by:", {},
       Command::kNone},
      {"Picture1", ControlKind::kPicture, {8, 48, 81, 81}, {12, 72, 121, 121}, "", {}, Command::kNone},
      {"Label2", ControlKind::kLabel, {8, 16, 81, 41}, {12, 24, 121, 61}, Credits(), {}, Command::kNone},
      {"Label1", ControlKind::kLabel, {200, 226, 81, 17}, {300, 339, 121, 25}, "Install wallpaper:",
       {}, Command::kNone},
      // The combo boxes reach left to their labels (see kWallpaperBox).
      {"wallpaper", ControlKind::kCombo, {281, 224, 40, 21}, {421, 336, 60, 31}, "1",
       {"1", "2", "3", "4"}, Command::kNone},
      {"Label3", ControlKind::kLabel, {200, 250, 81, 17}, {300, 375, 121, 25}, "Lines around:", {},
       Command::kNone},
      {"Lines", ControlKind::kCombo, {281, 248, 40, 21}, {421, 372, 60, 31}, "Y", {"Y", "N"},
       Command::kNone},
      {"test", ControlKind::kButton, {216, 280, 105, 25}, {324, 420, 157, 37}, "test", {},
       Command::kTestClick},
  };
  auto same = [](PixelRect a, PixelRect b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Control& control = *by_name.at(c.name);
    EXPECT_EQ(control.kind, c.kind);
    EXPECT_TRUE(same(Pixels(control.place), c.at96));
    EXPECT_TRUE(same(Pixels(control.place, 144), c.at144));
    EXPECT_EQ(control.text, c.text);
    EXPECT_EQ(control.items, c.items);
    EXPECT_EQ(control.command, c.command);
    EXPECT_EQ(control.in_frame, c.name == std::string("Label2") || c.name == std::string("Picture1"));
  }
  // Widened, the combo boxes still overlap no other control of the client
  // area, and keep the drawn right edge.
  for (const char* combo : {"wallpaper", "Lines"}) {
    const Place box = by_name.at(combo)->place;
    for (const Control& other : controls) {
      if (other.in_frame || other.name == std::string(combo)) continue;
      // A surface's size is its own; each lies inside the tab strip.
      const Place place = other.kind == ControlKind::kSurface ? kTabStrip1 : other.place;
      const bool apart = box.left >= place.left + place.width || place.left >= box.left + box.width ||
                         box.top >= place.top + place.height || place.top >= box.top + box.height;
      EXPECT_TRUE(apart) << combo << " overlaps " << other.name;
    }
  }
  EXPECT_EQ(kWallpaperBox.left + kWallpaperBox.width, kWallpaper.left + kWallpaper.width);
  EXPECT_EQ(kLinesBox.left + kLinesBox.width, kLines.left + kLines.width);
  EXPECT_EQ(by_name.at("Label1")->align, TextAlign::kRightMiddle);
  EXPECT_EQ(by_name.at("Label3")->align, TextAlign::kRightMiddle);
  EXPECT_EQ(by_name.at("Label2")->align, TextAlign::kLeftTop);
  EXPECT_TRUE(by_name.at("Label2")->wrap);
  EXPECT_TRUE(by_name.at("Command1")->wrap);
  EXPECT_NE(Credits().find('\n'), std::string::npos);
  EXPECT_EQ(by_name.at("Picture1")->picture.width, AssetPicture(kAssets + kCreditsFile).width);
  EXPECT_FALSE(by_name.at("Picture1")->picture.empty());

  // The client area, and the test button just below it: there, never seen.
  EXPECT_EQ(TwipsToPixels(kClientWidth), 325);
  EXPECT_EQ(TwipsToPixels(kClientHeight), 279);
  EXPECT_GE(Pixels(kTest).top, TwipsToPixels(kClientHeight));
  EXPECT_STREQ(kForm1Caption, "Skinwright Zorb v3.14");

  // The Tab key goes round in reading order, the hidden button last; only
  // controls that take the focus are in it.
  const std::vector<std::string> focus(kFocusOrder.begin(), kFocusOrder.end());
  EXPECT_EQ(focus, (std::vector<std::string>{"TabStrip1", "pWindow", "Command1", "Command2",
                                             "wallpaper", "Lines", "test"}));
  for (const Control& control : controls) {
    // Of the surfaces, only the palette screens: the selected one is in it.
    bool in_order = std::find(focus.begin(), focus.end(), control.name) != focus.end();
    if (control.kind == ControlKind::kSurface)
      in_order = std::find(surfaces.end() - kPaletteCount, surfaces.end(), control.surface) !=
                 surfaces.end();
    EXPECT_EQ(control.takes_focus, in_order) << control.name;
  }
}

// A face whose every character is `scale` * points pixels wide at 100 % and
// whose line is twice that high, wrapping at spaces: which size fits is
// known by hand.
class BlockMeasure : public TextMeasure {
 public:
  explicit BlockMeasure(double scale) : scale_(scale) {}
  PixelSize Needed(const FontFit& font, const std::string& text, int wrap_width) override {
    const double ch = font.points * font.stretch / 100.0 * scale_;
    int widest = 0, lines = 1, line = 0;
    std::size_t word_start = 0;
    auto add_word = [&](std::size_t len) {
      const int w = int(len * ch);
      if (line > 0 && wrap_width > 0 && line + int(ch) + w > wrap_width) {
        ++lines;
        line = w;
      } else {
        line += (line > 0 ? int(ch) : 0) + w;
      }
      widest = std::max(widest, line);
    };
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == ' ' || text[i] == '\n') {
        add_word(i - word_start);
        if (i < text.size() && text[i] == '\n') {
          ++lines;
          line = 0;
        }
        word_start = i + 1;
      }
    }
    return {widest, int(lines * 2 * font.points * scale_)};
  }
  int Advance(const FontFit& font, const std::string& text) override {
    return int(text.size() * font.points * font.stretch / 100.0 * scale_);
  }

 private:
  double scale_;
};

// Every text starts in the dialogs' font; only one that does not fit its
// box takes the largest size that fits, condensed before smaller.
TEST(FitFontsTest, TheDialogsFontWhereATextFitsElseCondensedBeforeSmaller) {
  using Shrunk = std::vector<std::pair<std::string, FontFit>>;
  const std::vector<std::string> all = {"Label1", "Label3", "Command1", "Command2",
                                        "Frame1", "Label2", "TabStrip1"};
  Shrunk floor;
  for (const std::string& name : all) floor.emplace_back(name, FontFit{6.5, 75});
  struct Case {
    const char* name;
    double scale;  // pixels per point and character
    int dpi;
    double start;
    Shrunk shrunk;
    std::vector<std::string> overflowing;  // even at the floor
  };
  const Case cases[] = {
      // "Install wallpaper:" is the tightest box: 81 pixels.
      {"everything fits: the dialogs' font throughout", 0.5, 96, 9, {}},
      {"no size given: 9 points", 0.5, 96, 0, {}},
      // At 9 points "Install wallpaper:" and the credits' address overflow
      // at full width; 8 would fit, but the semi-condensed cut of 9 points
      // comes first. The rest keep the dialogs' font.
      {"only what overflows, condensed before smaller", 0.55, 96, 9,
       {{"Label1", {9, 87}}, {"Label2", {9, 87}}}},
      {"wider still: smaller too where condensing is not enough", 0.75, 96, 9,
       {{"Label1", {8, 75}},
        {"Label3", {9, 87}},
        {"Command1", {9, 87}},
        {"Label2", {8, 75}},
        {"TabStrip1", {9, 87}}}},
      {"boxes grow with the dpi", 1.0, 192, 9, {}},
      {"nothing fits: the legible floor, and each text said to overflow", 10, 96, 9, floor, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockMeasure measure(c.scale);
    const FormFonts fonts = FitFonts(c.start, c.dpi, measure);
    EXPECT_EQ(fonts.window.points, c.start > 0 ? c.start : 9);
    EXPECT_EQ(fonts.window.stretch, 100);
    ASSERT_EQ(fonts.shrunk.size(), c.shrunk.size());
    for (std::size_t i = 0; i < c.shrunk.size(); ++i) {
      EXPECT_EQ(fonts.shrunk[i].first, c.shrunk[i].first);
      EXPECT_EQ(fonts.shrunk[i].second.points, c.shrunk[i].second.points) << c.shrunk[i].first;
      EXPECT_EQ(fonts.shrunk[i].second.stretch, c.shrunk[i].second.stretch) << c.shrunk[i].first;
    }
    // Of() gives each control its own, and the window's to the rest.
    for (const std::string& name : all) {
      FontFit want = fonts.window;
      for (const auto& [control, font] : c.shrunk)
        if (control == name) want = font;
      EXPECT_EQ(fonts.Of(name).points, want.points) << name;
      EXPECT_EQ(fonts.Of(name).stretch, want.stretch) << name;
    }
    EXPECT_EQ(fonts.Of("wallpaper").points, fonts.window.points);
    EXPECT_EQ(fonts.overflowing, c.overflowing);
  }
}

TEST_F(FormLogicTest, TabClickBringsSelectedScreenToFront) {
  std::vector<std::pair<int, Surface::Event>> seen;
  for (int p = 1; p <= kPaletteCount; ++p)
    logic_->theme().screen(p).listener = [&seen, p](Surface&, Surface::Event e) { seen.push_back({p, e}); };
  for (int p : {2, 4, 1}) {
    view_.tab_index = p - 1;
    logic_->Run(Command::kTabStrip1Click);
  }
  const std::vector<std::pair<int, Surface::Event>> want = {
      {2, Surface::Event::kBringToFront}, {4, Surface::Event::kBringToFront}, {1, Surface::Event::kBringToFront}};
  EXPECT_EQ(seen, want);
  ExpectScreensAsTwin();  // nothing redrawn
}

TEST_F(FormLogicTest, OpenDialogImportsIntoSelectedPaletteWithOptionsAsTyped) {
  view_.tab_index = 2;
  view_.lines = "y";  // not exactly "Y": lines off
  view_.answer = picture_;
  logic_->Run(Command::kCommand1Click);
  ASSERT_EQ(view_.requests.size(), 1u);
  EXPECT_STREQ(view_.requests[0].title, "BMP, JPG, GIF");
  EXPECT_STREQ(view_.requests[0].filters[0].description, "Images");
  EXPECT_STREQ(view_.requests[0].filters[0].patterns, "*.bmp;*.jpg;*.gif");
  EXPECT_STREQ(view_.requests[0].filters[1].description, "All pictures and themes");
  EXPECT_STREQ(view_.requests[0].filters[1].patterns, "*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.sis");
  EXPECT_EQ(view_.requests[0].start_folder, "");
  EXPECT_EQ(view_.requests[0].selected_filter, 1) << "every kind of file the program reads";
  EXPECT_TRUE(view_.messages.empty());
  TextOptions off;
  off.lines_text = "y";
  Error err;
  ASSERT_TRUE(ImportPicture(*twin_, 3, picture_, off, &err)) << err.message;
  ExpectScreensAsTwin();

  // Cancelled (the view hands back no file): nothing changes, and the next
  // opening starts in the folder last chosen from.
  view_.answer.clear();
  logic_->Command1Click();
  ASSERT_EQ(view_.requests.size(), 2u);
  EXPECT_EQ(fs::path(view_.requests[1].start_folder), fs::path(picture_).parent_path());
  ExpectScreensAsTwin();
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(FormLogicTest, UnreadablePictureIsToldAndLeavesScreens) {
  const std::string broken = folder_ / "broken.bmp";
  test::WriteText(broken, "this is not a picture");
  view_.answer = broken;
  logic_->Command1Click();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_TRUE(view_.messages[0].failure);
  EXPECT_EQ(view_.messages[0].text.rfind("Couldn't ", 0), 0u) << view_.messages[0].text;
  EXPECT_NE(view_.messages[0].text.find(broken), std::string::npos) << view_.messages[0].text;
  EXPECT_EQ(view_.messages[0].details, "");
  ExpectScreensAsTwin();
}

TEST_F(FormLogicTest, DropTakesOneLocalFileOnTheScreenArea) {
  struct Case {
    const char* name;
    int x, y, dpi;
    std::vector<std::string> items;
    bool taken;
  };
  const std::string other = folder_ / "other.bmp";
  const Case cases[] = {
      {"on the screen", 100, 150, 96, {picture_}, true},
      {"screen's top-left pixel", 16, 40, 96, {picture_}, true},
      {"screen's bottom-right pixel", 16 + 177, 40 + 221, 96, {picture_}, true},
      {"just right of the screen", 16 + 178, 100, 96, {picture_}, false},
      {"above the screen", 100, 39, 96, {picture_}, false},
      {"on the buttons", 260, 120, 96, {picture_}, false},
      {"two files", 100, 150, 96, {picture_, other}, false},
      {"no file", 100, 150, 96, {}, false},
      {"not a local file", 100, 150, 96, {""}, false},
      {"scaled: inside at 144 dpi", 16 * 3 / 2 + 260, 60 + 300, 144, {picture_}, true},
      {"scaled: outside at 144 dpi", 23, 100, 144, {picture_}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormLogic::DroppedFile(c.x, c.y, c.dpi, c.items), c.taken ? picture_ : "") << c.name;
  }
  view_.tab_index = 3;
  logic_->Drop(260, 120, 96, {picture_});
  ExpectScreensAsTwin();
  logic_->Drop(100, 150, 96, {picture_});
  Error err;
  ASSERT_TRUE(ImportPicture(*twin_, 4, picture_, TextOptions(), &err));
  ExpectScreensAsTwin();
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(FormLogicTest, StampDrawsOnSelectedPaletteSavesBeachOrSaysWhy) {
  view_.tab_index = 2;
  logic_->Run(Command::kTestClick);
  Error err;
  ASSERT_TRUE(StampBanner(*twin_, 3, &err)) << err.message;
  ExpectScreensAsTwin();
  EXPECT_TRUE(test::Exists(folder_ / "new.bmp"));
  EXPECT_TRUE(view_.messages.empty());

  // A work folder that is not there: the stamp is drawn, the save is told.
  logic_->theme().work_folder = folder_ / "missing/";
  logic_->TestClick();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_TRUE(view_.messages[0].failure);
  EXPECT_NE(view_.messages[0].text.find("missing"), std::string::npos) << view_.messages[0].text;
}

TEST_F(FormLogicTest, SaveSisIsBusyWhileItRunsThenTellsTheOutcome) {
  ExportResult done;
  done.ok = true;
  done.sis_path = "/w/skinwright.sis";
  ExportResult done_with_leftovers = done;
  done_with_leftovers.warnings = {"Couldn't delete '/w/EidPic.mbm': the clean-up left it behind",
                                  "Couldn't delete '/w/mybat.bat': busy"};
  ExportResult failed;
  failed.failed_step = ExportStep::kBuildPackage;
  failed.message = "Couldn't build '/w/skinwright.sis': makesis ended with exit code 1";
  failed.tool_output = "skinwright.pkg(6) : error: file not found";
  failed.warnings = {"Couldn't delete '/w/EidPic.mbm': busy"};
  ExportResult refused;
  refused.message = "Couldn't save '/w/': another Save SIS is running there";
  struct Case {
    ExportResult result;
    Message message;
  };
  const Case cases[] = {
      {refused, {true, "Couldn't save '/w/': another Save SIS is running there", ""}},
      {done, {false, "Saved the theme as '/w/skinwright.sis', in the folder '/w'.", "", "/w"}},
      {done_with_leftovers,
       {false,
        "Saved the theme as '/w/skinwright.sis', in the folder '/w'.\n"
        "Couldn't delete '/w/EidPic.mbm': the clean-up left it behind\n"
        "Couldn't delete '/w/mybat.bat': busy",
        "", "/w"}},
      {failed,
       {true,
        "Save SIS failed at step 10 of 11 (build the installation file).\n\n"
        "Couldn't build '/w/skinwright.sis': makesis ended with exit code 1\n"
        "Couldn't delete '/w/EidPic.mbm': busy",
        "skinwright.pkg(6) : error: file not found"}},
  };
  view_.lines = "N";
  view_.wallpaper = "7";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.text);
    view_.events.clear();
    view_.messages.clear();
    save_sis_ = [&](Theme& theme, const Options& options, const ExportSetup&) {
      EXPECT_EQ(&theme, &logic_->theme());
      // The options are the view's text as it stands.
      EXPECT_EQ(options.lines(), "N");
      EXPECT_EQ(options.wallpaper(), "7");
      return c.result;
    };
    logic_->Run(Command::kCommand2Click);
    EXPECT_EQ(events_at_export_, std::vector<std::string>{"busy"});
    EXPECT_EQ(view_.events, (std::vector<std::string>{"busy", "idle", "message"}));
    EXPECT_EQ(seen_options_, &logic_->options());
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].failure, c.message.failure);
    EXPECT_EQ(view_.messages[0].text, c.message.text);
    EXPECT_EQ(view_.messages[0].details, c.message.details);
    EXPECT_EQ(view_.messages[0].open_folder, c.message.open_folder);
  }
}

TEST_F(FormLogicTest, SaveSisRefusesAWallpaperTextThatCouldAddPackageLines) {
  bool exported = false;
  save_sis_ = [&](Theme&, const Options&, const ExportSetup&) {
    exported = true;
    return ExportResult{};
  };
  view_.wallpaper = "1\r\"/etc/passwd\"-\"c:\\p\"";
  logic_->Run(Command::kCommand2Click);
  EXPECT_FALSE(exported);
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_TRUE(view_.messages[0].failure);
  EXPECT_EQ(view_.messages[0].text,
            "Couldn't use 'Install wallpaper': the text holds a double quote or a line break, "
            "which no wallpaper's name has");
}

// The toolkit reports the tab strip's selection; with no tab selected (or
// one past the palettes) every routine works on palette 1, whose screen lies
// in front at the start.
TEST_F(FormLogicTest, NoTabSelectedMeansPaletteOne) {
  struct Case {
    int tab_index;
    int palette;
  };
  for (const Case& c : {Case{-1, 1}, Case{0, 1}, Case{1, 2}, Case{3, 4}, Case{4, 1}}) {
    view_.tab_index = c.tab_index;
    EXPECT_EQ(logic_->SelectedPalette(), c.palette) << c.tab_index;
  }
  view_.tab_index = -1;
  logic_->TestClick();
  view_.answer = picture_;
  logic_->Command1Click();
  Error err;
  ASSERT_TRUE(StampBanner(*twin_, 1, &err)) << err.message;
  ASSERT_TRUE(ImportPicture(*twin_, 1, picture_, TextOptions(), &err)) << err.message;
  ExpectScreensAsTwin();
  EXPECT_TRUE(view_.messages.empty());
}

// Window pixels to screen pixels: inside the frame at the screen's corner
// (16, 40 at 96 dpi), scaled back to 96 dpi, rounded down on both sides.
TEST(ScreenPixelTest, FromTheClientAreaAtAnyDpi) {
  struct Case {
    int x, y, dpi;
    PixelPoint want;
  };
  const Case cases[] = {
      {17, 41, 96, {0, 0}},            // the first drawn pixel
      {16, 40, 96, {-1, -1}},          // the frame
      {17 + 175, 41 + 219, 96, {175, 219}},
      {0, 0, 96, {-17, -41}},
      {25, 61, 144, {0, 0}},           // corner (24, 60), a one-pixel frame
      {28, 64, 144, {2, 2}},           // 3 pixels at 144 dpi are 2 at 96
      {24, 59, 144, {-1, -2}},         // left of and above the frame
      {36, 84, 192, {1, 1}},           // corner (32, 80), a two-pixel frame
      {33, 81, 192, {-1, -1}},         // inside the frame: -1 pixel at 192 dpi
  };
  for (const Case& c : cases) {
    const PixelPoint got = FormLogic::ScreenPixel(c.x, c.y, c.dpi);
    EXPECT_EQ(got.x, c.want.x) << c.x << "," << c.y << " at " << c.dpi;
    EXPECT_EQ(got.y, c.want.y) << c.x << "," << c.y << " at " << c.dpi;
  }
}

TEST_F(FormLogicTest, DragMovesThePictureByScreenPixelsAtAnyDpi) {
  logic_->ImportFile(picture_);
  const Placement start = logic_->theme().placed(1).placement();
  struct Case {
    const char* name;
    int dpi;
    PixelPoint press, to;  // client pixels
    Placement want;
  };
  const Case cases[] = {
      {"96 dpi", 96, {17 + 60, 41 + 50}, {17 + 40, 41 + 40}, Moved(start, -20, -10)},
      {"192 dpi: half as far", 192, {100, 150}, {60, 130}, Moved(start, -20, -10)},
      {"on the screen's frame", 96, {16, 40}, {26, 50}, Moved(start, 10, 10)},
      {"off the screen: no drag", 96, {260, 120}, {200, 100}, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PlacePicture(logic_->theme(), 1, start, logic_->options(), nullptr));
    logic_->ScreenPress(c.press.x, c.press.y, c.dpi);
    logic_->ScreenDrag((c.press.x + c.to.x) / 2, (c.press.y + c.to.y) / 2, c.dpi);
    logic_->ScreenDrag(c.to.x, c.to.y, c.dpi);
    logic_->ScreenRelease();
    logic_->ScreenDrag(0, 0, c.dpi);  // released: no drag
    EXPECT_EQ(logic_->theme().placed(1).placement(), c.want);
  }
  EXPECT_TRUE(view_.messages.empty());
}

// The wheel acts on what lies under the pointer: the screen zooms around the
// pointer, a combo box is named for the window to hand the turn to, and
// anywhere else nothing happens.
TEST_F(FormLogicTest, WheelGoesToWhatLiesUnderThePointer) {
  logic_->ImportFile(picture_);
  const PlacedPicture& placed = logic_->theme().placed(1);
  const Placement start = placed.placement();
  struct Case {
    const char* name;
    int x, y, dpi, delta;
    const char* control;
    Placement want;
  };
  const Case cases[] = {
      {"screen", 17 + 40, 41 + 30, 96, 120, nullptr, Zoomed(start, kZoomStep, 40, 30, 180, 230)},
      {"screen, out", 17 + 40, 41 + 30, 96, -120, nullptr,
       Zoomed(start, 1 / kZoomStep, 40, 30, 180, 230)},
      {"screen at 144 dpi", 25 + 60, 61 + 45, 144, 120, nullptr,
       Zoomed(start, kZoomStep, 40, 30, 180, 230)},
      {"wallpaper", 300, 230, 96, 120, "wallpaper", start},
      {"Lines", 300, 255, 96, -120, "Lines", start},
      {"Lines at 144 dpi", 450, 380, 144, 120, "Lines", start},
      {"a label", 220, 230, 96, 120, nullptr, start},
      {"the buttons", 260, 20, 96, 120, nullptr, start},
      {"the tabs", 50, 15, 96, 120, nullptr, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PlacePicture(logic_->theme(), 1, start, logic_->options(), nullptr));
    const char* control = logic_->Wheel(c.x, c.y, c.dpi, c.delta);
    EXPECT_EQ(std::string(control ? control : "-"), std::string(c.control ? c.control : "-"));
    EXPECT_EQ(placed.placement(), c.want);
  }
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(FormLogicTest, ScreenKeysMoveAndZoomAroundTheCentreOtherKeysPass) {
  // On a sample there is nothing to place: the arrows are the tab strip's.
  EXPECT_FALSE(logic_->ScreenKey(FormKey::kRight));
  EXPECT_FALSE(logic_->ScreenKey(FormKey::kShiftUp));
  logic_->ImportFile(picture_);
  const PlacedPicture& placed = logic_->theme().placed(1);
  const Placement start{20, 10, 2};
  struct Case {
    FormKey key;
    bool taken;
    Placement want;
    std::vector<std::string> events;
  };
  const double cx = kScreenWidth / 2, cy = kScreenHeight / 2;
  const Placement in = Zoomed(start, kZoomStep, cx, cy, 180, 230);
  const Case cases[] = {
      {FormKey::kPlus, true, in, {}},
      {FormKey::kEquals, true, in, {}},
      {FormKey::kMinus, true, Zoomed(start, 1 / kZoomStep, cx, cy, 180, 230), {}},
      // One screen pixel (ten with Shift) is half a picture pixel at 2x.
      {FormKey::kRight, true, {19.5, 10, 2}, {}},
      {FormKey::kLeft, true, {20.5, 10, 2}, {}},
      {FormKey::kUp, true, {20, 10.5, 2}, {}},
      {FormKey::kDown, true, {20, 9.5, 2}, {}},
      {FormKey::kShiftRight, true, {15, 10, 2}, {}},
      {FormKey::kShiftLeft, true, {25, 10, 2}, {}},
      {FormKey::kShiftUp, true, {20, 15, 2}, {}},
      {FormKey::kShiftDown, true, {20, 5, 2}, {}},
      // Actual size around the centre: the picture point there stays.
      {FormKey::kCtrl0, true, {20 + cx / 2 - cx, 10 + cy / 2 - cy, 1}, {}},
      {FormKey::kMenu, true, start, {"screen menu"}},
      {FormKey::kOther, false, start, {}},
      // The window's shortcuts are no screen keys.
      {FormKey::kCtrlL, false, start, {}},
      {FormKey::kCtrlZ, false, start, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    ASSERT_TRUE(PlacePicture(logic_->theme(), 1, start, logic_->options(), nullptr));
    view_.events.clear();
    EXPECT_EQ(logic_->ScreenKey(c.key), c.taken);
    EXPECT_EQ(placed.placement(), c.want);
    EXPECT_EQ(view_.events, c.events);
  }
}

// The window's icon files are the sizes the build drew, smallest first;
// anything else in the folder is no icon.
TEST(IconFilesTest, EachSizeOfTheDrawingSmallestFirst) {
  TempFolder folder;
  const char separator = static_cast<char>(fs::path::preferred_separator);
  auto icon_of = [&](const std::string& size) {
    return folder.path() + "icons" + separator + size + separator + "apps" + separator +
           "skinwright-zorb.png";
  };
  EXPECT_TRUE(IconFiles(folder.path()).empty()) << "no icons folder";
  for (const char* size : {"48x48", "16x16", "256x256", "32x16", "scalable"}) {
    fs::create_directories(PathFromUtf8(icon_of(size)).parent_path());
    test::WriteText(icon_of(size), "png");
  }
  fs::create_directories(PathFromUtf8(folder.path() + "icons/64x64/apps"));  // empty
  EXPECT_EQ(IconFiles(folder.path()),
            (std::vector<std::string>{icon_of("16x16"), icon_of("48x48"), icon_of("256x256")}));
}

// A folder the desktop could not open is told, with the path to copy.
TEST_F(FormLogicTest, FolderNotOpenedSaysSoWithThePath) {
  logic_->FolderNotOpened("/w/my themes/");
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_TRUE(view_.messages[0].failure);
  EXPECT_EQ(view_.messages[0].text,
            "Couldn't open the folder '/w/my themes/': no file manager is set up to show it. "
            "Copy the path from this message to open it yourself");
  EXPECT_EQ(view_.messages[0].open_folder, "") << "offered again, it would fail again";
}

// A host that records what the start shows, in order.
class FakeHost : public ProgramHost {
 public:
  void ShowStartFailure(const Message& failure) override {
    EXPECT_TRUE(failure.failure);
    events.push_back("failure: " + failure.text);
  }
  void ShowWindow(std::unique_ptr<Theme> theme, const std::string& asset_folder) override {
    ASSERT_TRUE(theme);
    events.push_back("window: " + theme->work_folder + " " + asset_folder);
  }
  void ShowNotice(const Message& notice) override { events.push_back("notice: " + notice.text); }
  void OpenFile(const std::string& path) override { events.push_back("open: " + path); }
  int RunUntilClosed() override {
    events.push_back("run");
    return 7;
  }
  std::vector<std::string> events;
};

TEST(RunProgramTest, ErrorBoxOrWindowThenNoticeThenFileThenRun) {
  TempFolder empty;
  struct Case {
    const char* name;
    StartPlaces places;
    std::string file;
    int exit_code;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"plain start", {kAssets, "/w/", {}}, "", 7, {"window: /w/ " + kAssets, "run"}},
      {"with a notice", {kAssets, "/w/", {false, "works in /u/", {}, {}}}, "", 7,
       {"window: /w/ " + kAssets, "notice: works in /u/", "run"}},
      {"a file: opened in the window once it shows", {kAssets, "/w/", {}}, "/t/a.sis", 7,
       {"window: /w/ " + kAssets, "open: /t/a.sis", "run"}},
      {"a file and a notice: the notice first", {kAssets, "/w/", {false, "works in /u/", {}, {}}},
       "/t/a.sis", 7,
       {"window: /w/ " + kAssets, "notice: works in /u/", "open: /t/a.sis", "run"}},
      {"no assets: no window, no notice", {empty.path(), "/w/", {true, "Save SIS will fail", {}, {}}},
       "", 1, {"failure: Couldn't "}},
      {"no assets: no file opened", {empty.path(), "/w/", {}}, "/t/a.sis", 1,
       {"failure: Couldn't "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    EXPECT_EQ(RunProgram(host, c.places, c.file), c.exit_code);
    ASSERT_EQ(host.events.size(), c.events.size());
    for (std::size_t i = 0; i < c.events.size(); ++i)
      EXPECT_EQ(host.events[i].substr(0, c.events[i].size()), c.events[i]) << host.events[i];
  }

  // From a program folder holding the assets: StartUp picks the places
  // first, and the work stays there. A file named relative to the folder
  // the program was started in is opened from there, not from the program
  // folder StartUp entered.
  const fs::path before = fs::current_path();
  TempFolder program, user, started_in;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(SZ_ASSET_DIR)))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), PathFromUtf8(program.path()) / entry.path().filename());
  const std::string folder = program.path().substr(0, program.path().size() - 1);
  const char separator = static_cast<char>(fs::path::preferred_separator);
  const std::string places = folder + separator;
  const std::string window = "window: " + places + " " + places;
  const std::string started = started_in.path().substr(0, started_in.path().size() - 1) + separator;
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> events;
  } runs[] = {
      {{}, {window, "run"}},
      {{"theme.sis"}, {window, "open: " + started + "theme.sis", "run"}},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.args.size());
    fs::current_path(PathFromUtf8(started_in.path()));
    FakeHost host;
    EXPECT_EQ(RunProgram(host, folder, c.args, user.path()), 7);
    fs::current_path(before);
    EXPECT_EQ(host.events, c.events);
  }
}

TEST(RunProgramTest, FileToOpenIsTheFirstArgumentInTheStartFolder) {
  const char separator = static_cast<char>(fs::path::preferred_separator);
  // An absolute name on this platform ("/" on POSIX, "C:\" on Windows).
  const std::string root = fs::current_path().root_path().string();
  const std::string start = root + "home" + separator + "me";
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{}, ""},
      {{""}, ""},  // an empty argument names nothing
      {{"a.sis"}, start + separator + "a.sis"},
      {{"a.sis", "b.bmp"}, start + separator + "a.sis"},  // the first only
      {{std::string("pics") + separator + "Ölbild 夏.bmp"},
       start + separator + "pics" + separator + "Ölbild 夏.bmp"},
      {{root + "t" + separator + "b.bmp", "a.sis"}, root + "t" + separator + "b.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(FileToOpen(c.args, start), c.want);
  }
}

TEST(StartUpTest, EntersProgramFolderSetsWorkFolderAndLoadsAssets) {
  const fs::path before = fs::current_path();
  TempFolder folder;
  const char separator = static_cast<char>(fs::path::preferred_separator);
  const std::string program_folder = folder.path().substr(0, folder.path().size() - 1);
  // A folder that already ends in a separator (a drive's root) gets a second.
  const std::string root = before.root_path().string();
  struct Case {
    std::string folder;
    std::string work_folder;
  };
  const Case cases[] = {{program_folder, program_folder + separator}, {root, root + separator}};
  // The user folder is never taken here: a portable program folder keeps
  // the work, and "/" (not portable) has no companion files to copy, so the
  // work stays there too.
  test::WriteText(folder / kPortableMarker, "");
  TempFolder user;
  for (const Case& c : cases) {
    const StartPlaces places = StartUp(c.folder, user.path());
    EXPECT_EQ(places.asset_folder, c.work_folder);
    EXPECT_EQ(places.work_folder, c.work_folder);
    EXPECT_EQ(fs::current_path(), fs::path(c.folder));
  }
  EXPECT_EQ(StartUp(program_folder, user.path()).notice.text, "");
  fs::current_path(before);

  // Without the marker the same writable folder is taken for an installed
  // program: the work goes to the user's folder, said the first time.
  fs::remove(PathFromUtf8(folder / kPortableMarker));
  for (const char* companion : {"stowfix.dat", "unstow.dat"})
    test::WriteText(folder / companion, companion);
  const StartPlaces installed = StartUp(program_folder, user.path());
  fs::current_path(before);
  EXPECT_EQ(installed.asset_folder, program_folder + separator);
  EXPECT_EQ(installed.work_folder, user.path());
  // Told as information, calmly: where the work goes, and why not here.
  EXPECT_FALSE(installed.notice.failure);
  EXPECT_EQ(installed.notice.text,
            "Skinwright Zorb keeps your work in '" + user.path() +
                "': Save SIS puts the installation file there. (It works in its own folder '" +
                program_folder + separator + "' only when a file named 'portable' lies there.)");
  EXPECT_EQ(test::ReadText(user / "stowfix.dat"), "stowfix.dat");
  for (const char* companion : {"stowfix.dat", "unstow.dat"})
    fs::remove(PathFromUtf8(folder / companion));

  // The assets lie in the asset folder; without them the start says which
  // one is missing.
  Message failure;
  EXPECT_FALSE(LoadStartTheme(folder.path(), folder.path(), &failure));
  EXPECT_TRUE(failure.failure);
  EXPECT_EQ(failure.text.rfind("Couldn't ", 0), 0u) << failure.text;
  EXPECT_NE(failure.text.find(folder.path() + "sample1.bmp"), std::string::npos) << failure.text;
  EXPECT_NE(failure.text.find("needs the files that come with it in its own folder '" +
                              folder.path() + "'. Extract the whole folder from the zip"),
            std::string::npos)
      << failure.text;
  auto theme = LoadStartTheme(kAssets, folder.path(), &failure);
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->work_folder, folder.path());
}

TEST(StartUpTest, WindowNeedsADisplayOrANamedPlatform) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool has_display;
  };
  const Case cases[] = {
      {{"SkinwrightZorb"}, {}, false},
      {{"SkinwrightZorb"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
      {{"SkinwrightZorb"}, {{"DISPLAY", ":0"}}, true},
      {{"SkinwrightZorb"}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{"SkinwrightZorb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {{"SkinwrightZorb", "-platform", "offscreen"}, {}, true},
      {{"SkinwrightZorb", "-style", "fusion"}, {}, false},
  };
  for (const Case& c : cases) {
    const bool got = HasDisplay(c.args, [&](const char* name) {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    });
    EXPECT_EQ(got, c.has_display) << c.args.back() << ", " << c.env.size() << " variables";
  }
}

// A ".sis" from the Open dialog or a drop opens a theme saved before: all
// four screens and both options are replaced.
TEST_F(FormLogicTest, OpeningAThemeReplacesScreensAndOptions) {
  const std::string sis = folder_ / "summer.sis";
  test::WriteBytes(sis, test::ThemeSisFixture(false, 3).Sis());
  view_.answer = sis;
  logic_->Command1Click();
  EXPECT_TRUE(view_.questions.empty()) << "nothing to lose at the start";
  EXPECT_TRUE(view_.messages.empty()) << view_.messages.front().text;
  EXPECT_EQ(view_.lines, "N");
  EXPECT_EQ(view_.wallpaper, "3");
  SisTheme read;
  ASSERT_TRUE(ReadSisThemeFile(sis, &read, nullptr));
  ApplySisTheme(*twin_, read);
  ExpectScreensAsTwin();
}

TEST_F(FormLogicTest, OpeningAThemeOverChangedScreensAsksFirst) {
  const std::string sis = folder_ / "friend.SIS";
  test::WriteBytes(sis, test::ThemeSisFixture(true, 2).Sis());
  logic_->ImportFile(picture_);
  ASSERT_TRUE(ImportPicture(*twin_, 1, picture_, TextOptions{}, nullptr));
  const PixelRect screens = Pixels(kSurfaces);

  view_.yes = false;
  logic_->Drop(screens.left + 5, screens.top + 5, kBaseDpi, {sis});
  ASSERT_EQ(view_.questions.size(), 1u);
  EXPECT_NE(view_.questions[0].find("'" + sis + "'"), std::string::npos) << view_.questions[0];
  ExpectScreensAsTwin();
  EXPECT_EQ(view_.lines + view_.wallpaper, "Y1");

  view_.yes = true;
  logic_->Drop(screens.left + 5, screens.top + 5, kBaseDpi, {sis});
  EXPECT_EQ(view_.questions.size(), 2u);
  SisTheme read;
  ASSERT_TRUE(ReadSisThemeFile(sis, &read, nullptr));
  ApplySisTheme(*twin_, read);
  ExpectScreensAsTwin();
  EXPECT_EQ(view_.lines + view_.wallpaper, "Y2");

  // Nothing changed since that theme was opened: no question.
  logic_->ImportFile(sis);
  EXPECT_EQ(view_.questions.size(), 2u);
  EXPECT_TRUE(view_.messages.empty());

  // Changes that a save wrote lose nothing either; one made since does.
  save_sis_ = [this](Theme&, const Options&, const ExportSetup&) {
    ExportResult saved;
    saved.ok = true;
    saved.sis_path = folder_ / "skinwright.sis";
    return saved;
  };
  logic_->ImportFile(picture_);
  logic_->Command2Click();
  view_.messages.clear();
  logic_->ImportFile(sis);
  EXPECT_EQ(view_.questions.size(), 2u) << "saved: nothing to lose";
  logic_->TestClick();
  logic_->ImportFile(sis);
  EXPECT_EQ(view_.questions.size(), 3u);
}

TEST_F(FormLogicTest, AFileThatIsNotAThemeIsToldAndChangesNothing) {
  logic_->ImportFile(picture_);
  ASSERT_TRUE(ImportPicture(*twin_, 1, picture_, TextOptions{}, nullptr));
  const Bytes theme = test::ThemeSisFixture(true, 1, true).Sis();
  test::WriteBytes(folder_ / "picture.sis", test::ReadBytes(picture_));
  test::WriteBytes(folder_ / "cut.sis", Bytes(theme.begin(), theme.begin() + theme.size() / 2));
  for (const std::string& path : {folder_ / "picture.sis", folder_ / "cut.sis", folder_ / "gone.sis"}) {
    SCOPED_TRACE(path);
    view_.messages.clear();
    logic_->ImportFile(path);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_TRUE(view_.messages[0].failure);
    EXPECT_EQ(view_.messages[0].text.rfind("Couldn't ", 0), 0u) << view_.messages[0].text;
    EXPECT_NE(view_.messages[0].text.find("'" + path + "': "), std::string::npos) << view_.messages[0].text;
    EXPECT_TRUE(view_.questions.empty());
    ExpectScreensAsTwin();
    EXPECT_EQ(view_.lines + view_.wallpaper, "Y1");
  }
}

// Phone colours change what the window paints, never the screens' pixels:
// each palette screen is shown as the phone shows it, converted afresh, so a
// screen the core redrew shows at once; other surfaces paint as drawn.
TEST_F(FormLogicTest, PhoneColoursChangeWhatIsShownNeverThePixels) {
  view_.answer = picture_;
  logic_->Command1Click();
  ASSERT_TRUE(ImportPicture(*twin_, 1, picture_, TextOptions(), nullptr));
  std::vector<std::pair<int, Surface::Event>> seen;
  for (int p = 1; p <= kPaletteCount; ++p)
    logic_->theme().screen(p).listener = [&seen, p](Surface&, Surface::Event e) { seen.push_back({p, e}); };
  auto phone = [](const Image& image) {
    Image out = image;
    ToPhoneColours(image, &out);
    return out;
  };
  auto expect_shown = [&](bool phone_colours) {
    for (int p = 1; p <= kPaletteCount; ++p) {
      const Image& drawn = twin_->screen(p).drawn();
      EXPECT_TRUE(SameImage(logic_->Shown(logic_->theme().screen(p)), phone_colours ? phone(drawn) : drawn)) << p;
    }
    Surface& bar = logic_->theme().soft_key_bar(1);
    EXPECT_EQ(&logic_->Shown(bar), &bar.drawn());
    ExpectScreensAsTwin();
  };
  // On at the start; the stripes' orange has bits the phone drops.
  EXPECT_TRUE(logic_->phone_colours());
  EXPECT_TRUE(logic_->ViewActionChecked(ViewAction::kPhoneColours));
  EXPECT_NE(phone(twin_->screen(1).drawn()).At(0, 20), twin_->screen(1).drawn().At(0, 20));
  expect_shown(true);

  logic_->RunViewAction(ViewAction::kPhoneColours);
  EXPECT_FALSE(logic_->phone_colours());
  EXPECT_FALSE(logic_->ViewActionChecked(ViewAction::kPhoneColours));
  const std::vector<std::pair<int, Surface::Event>> refreshed = {
      {1, Surface::Event::kRefresh}, {2, Surface::Event::kRefresh},
      {3, Surface::Event::kRefresh}, {4, Surface::Event::kRefresh}};
  EXPECT_EQ(seen, refreshed);
  expect_shown(false);
  logic_->SetPhoneColours(false);  // no change: nothing to repaint
  EXPECT_EQ(seen.size(), 4u);

  logic_->SetPhoneColours(true);
  expect_shown(true);
  // Redrawn by the core: shown as it is now.
  const Placement moved{30, 20, 1};
  ASSERT_TRUE(PlacePicture(logic_->theme(), 1, moved, logic_->options(), nullptr));
  ASSERT_TRUE(PlacePicture(*twin_, 1, moved, TextOptions(), nullptr));
  expect_shown(true);

  // The export gets the screens as drawn, the 24-bit pictures.
  int exported = 0;
  save_sis_ = [&](Theme& theme, const Options& options, const ExportSetup&) {
    ++exported;
    EXPECT_TRUE(SameImage(theme.screen(1).drawn(), twin_->screen(1).drawn()));
    EXPECT_FALSE(options.dither());
    return ExportResult{};
  };
  logic_->Command2Click();
  EXPECT_EQ(exported, 1);
}

// Smooth gradients re-compose every screen holding an imported picture, at
// its placement, with the options as they are now; the sample screens stay.
// The Lines box changed since the import shows that the compose happened.
TEST_F(FormLogicTest, SmoothGradientsComposeTheImportedScreensAgain) {
  view_.answer = picture_;
  for (int tab : {0, 2}) {
    view_.tab_index = tab;
    logic_->Command1Click();
  }
  const Placement moved{12, 7, 1};
  ASSERT_TRUE(PlacePicture(logic_->theme(), 3, moved, logic_->options(), nullptr));
  EXPECT_FALSE(logic_->dither());
  view_.lines = "N";

  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    EXPECT_TRUE(logic_->Shortcut(FormKey::kCtrlG));
    EXPECT_EQ(logic_->dither(), on);
    EXPECT_EQ(logic_->options().dither(), on);
    EXPECT_EQ(logic_->ViewActionChecked(ViewAction::kSmoothGradients), on);
    twin_ = LoadTheme(folder_.path());
    TextOptions options;
    options.lines_text = "N";
    options.dither_on = on;
    for (int p : {1, 3}) ASSERT_TRUE(ImportPicture(*twin_, p, picture_, TextOptions(), nullptr));
    ASSERT_TRUE(PlacePicture(*twin_, 1, Placement{}, options, nullptr));
    ASSERT_TRUE(PlacePicture(*twin_, 3, moved, options, nullptr));
    ExpectScreensAsTwin();
    EXPECT_EQ(logic_->theme().placed(3).placement(), moved);
    // The export sees the choice.
    logic_->Command2Click();
    EXPECT_EQ(seen_options_->dither(), on);
  }
}

TEST_F(FormLogicTest, ShortcutsRunTheViewMenuOtherKeysPass) {
  std::vector<std::string> menu;
  for (const ViewMenuEntry& entry : kViewMenu)
    menu.push_back(std::string(entry.separator_before ? "| " : "") + entry.caption + " " +
                   entry.shortcut);
  EXPECT_EQ(menu, (std::vector<std::string>{"| Undo Ctrl+Z", "Redo Ctrl+Y", "| Phone colours Ctrl+L",
                                            "Smooth gradients Ctrl+G", "Phone view Ctrl+P",
                                            "| Save SIS as... Ctrl+Shift+S",
                                            "| About Skinwright Zorb F1"}));
  struct Case {
    FormKey key;
    bool repeat;  // held down: taken, nothing done (but undo and redo)
    bool taken;
    bool phone_colours, dither;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {FormKey::kCtrlL, false, true, false, false, {}},
      {FormKey::kCtrlL, true, true, false, false, {}},
      {FormKey::kCtrlG, false, true, false, true, {}},
      {FormKey::kCtrlG, true, true, false, true, {}},
      {FormKey::kCtrlZ, true, true, false, false, {}},  // undoes Smooth gradients
      {FormKey::kCtrlY, true, true, false, true, {}},
      {FormKey::kCtrlZ, false, true, false, false, {}},
      {FormKey::kCtrlShiftZ, false, true, false, true, {}},
      {FormKey::kCtrlP, false, true, false, true, {"phone view"}},
      {FormKey::kCtrlP, true, true, false, true, {}},
      {FormKey::kCtrlO, false, true, false, true, {"open"}},
      {FormKey::kCtrlO, true, true, false, true, {}},
      {FormKey::kCtrlS, false, true, false, true, {"busy", "idle", "message"}},
      {FormKey::kCtrlShiftS, false, true, false, true, {"save dialog"}},
      {FormKey::kCtrlQ, false, true, false, true, {"close"}},
      {FormKey::kCtrlQ, true, true, false, true, {}},
      {FormKey::kF1, false, true, false, true, {"message"}},
      {FormKey::kF1, true, true, false, true, {}},
      {FormKey::kCtrlTab, true, true, false, true, {"tab 1"}},
      {FormKey::kCtrlShiftTab, false, true, false, true, {"tab 0"}},
      {FormKey::kPlus, false, false, false, true, {}},
      {FormKey::kLeft, false, false, false, true, {}},
      {FormKey::kOther, false, false, false, true, {}},
      {FormKey::kCtrlL, false, true, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    SCOPED_TRACE(c.repeat);
    view_.events.clear();
    EXPECT_EQ(logic_->Shortcut(c.key, c.repeat), c.taken);
    EXPECT_EQ(logic_->phone_colours(), c.phone_colours);
    EXPECT_EQ(logic_->dither(), c.dither);
    EXPECT_EQ(view_.events, c.events);
  }
  for (const ViewMenuEntry& entry : kViewMenu)
    EXPECT_EQ(entry.checkable, entry.action == ViewAction::kPhoneColours ||
                                   entry.action == ViewAction::kSmoothGradients)
        << entry.caption;
  view_.events.clear();
  logic_->RunViewAction(ViewAction::kPhoneView);
  EXPECT_EQ(view_.events, std::vector<std::string>{"phone view"});
  ExpectScreensAsTwin();
}

// The About box says which version this is, who made it, where the work
// goes (and offers to open that folder), the terms and that the companion
// files are stand-ins.
TEST_F(FormLogicTest, AboutNamesTheVersionTheMakersTheWorkFolderAndTheStandIns) {
  EXPECT_STREQ(kVersion, SZ_VERSION);
  EXPECT_EQ(std::string(kForm1Caption), std::string("Skinwright Zorb v") + kVersion);
  logic_->ShowAbout();
  ASSERT_EQ(view_.messages.size(), 1u);
  const Message& about = view_.messages[0];
  EXPECT_FALSE(about.failure);
  EXPECT_EQ(about.open_folder, logic_->theme().work_folder);
  for (const std::string& part :
       {std::string("Skinwright Zorb ") + SZ_VERSION + "\n", std::string("Zorb Workshop / Skinwright Team"),
        "Work folder: " + logic_->theme().work_folder, std::string("have not been chosen yet"),
        std::string("stowfix.dat and unstow.dat"), std::string("stand-ins")})
    EXPECT_NE(about.text.find(part), std::string::npos) << part << "\n" << about.text;
  EXPECT_STREQ(kAboutTitle, "About Skinwright Zorb");
}

// The Open dialog starts in the user's pictures the first time, then where a
// file was last opened from, in this run and the next; a remembered folder
// that is gone sends it back to the pictures.
TEST_F(FormLogicTest, OpenDialogStartsInThePicturesThenWhereTheLastFileCameFrom) {
  const std::string settings = folder_ / "config/settings";
  const std::string pictures = folder_ / "Pictures";
  const std::string elsewhere = folder_ / "elsewhere";
  fs::create_directories(pictures);
  fs::create_directories(elsewhere);
  auto start = [&] {
    FormLogic::Seams seams;
    seams.settings_path = settings;
    seams.pictures_folder = pictures;
    return std::make_unique<FormLogic>(LoadTheme(folder_.path()), view_, seams);
  };
  const std::string picture = elsewhere + "/p.bmp";
  ASSERT_TRUE(SaveBmp24(picture, Stripes(), nullptr));
  auto first = start();
  view_.answer = picture;
  first->Command1Click();
  view_.answer.clear();
  first->Command1Click();
  auto second = start();
  second->Command1Click();
  test::WriteText(settings, "open-folder=" + folder_ / "gone" + "\n");
  auto third = start();
  third->Command1Click();
  ASSERT_EQ(view_.requests.size(), 4u);
  EXPECT_EQ(view_.requests[0].start_folder, pictures) << "the first time";
  EXPECT_EQ(fs::path(view_.requests[1].start_folder), fs::path(elsewhere)) << "in the same run";
  EXPECT_EQ(fs::path(view_.requests[2].start_folder), fs::path(elsewhere)) << "the next run";
  EXPECT_EQ(view_.requests[3].start_folder, pictures) << "the remembered folder is gone";
}

// The display choices come from the user's settings at the start and are
// saved there when they change, keeping the file's other lines; a file that
// can't be saved is told once and the choice holds for the run.
TEST_F(FormLogicTest, DisplayChoicesAreRememberedInTheSettings) {
  auto start = [this](const std::string& settings_path) {
    FormLogic::Seams seams;
    seams.settings_path = settings_path;
    return std::make_unique<FormLogic>(LoadTheme(folder_.path()), view_, seams);
  };
  const std::string path = folder_ / "config/skinwright-zorb/settings";
  auto first = start(path);
  EXPECT_TRUE(first->phone_colours());
  EXPECT_FALSE(first->dither());
  EXPECT_FALSE(test::Exists(path)) << "nothing saved until a choice changes";
  first->Shortcut(FormKey::kCtrlL);
  EXPECT_EQ(test::ReadText(path), "phone-colours=off\n");

  test::WriteText(path, "# mine\nphone-colours = off\nsmooth-gradients=on\n");
  auto second = start(path);
  EXPECT_FALSE(second->phone_colours());
  EXPECT_TRUE(second->dither());
  EXPECT_TRUE(second->options().dither());
  second->RunViewAction(ViewAction::kPhoneColours);
  second->RunViewAction(ViewAction::kSmoothGradients);
  EXPECT_EQ(test::ReadText(path), "# mine\nphone-colours=on\nsmooth-gradients=off\n");
  EXPECT_TRUE(view_.messages.empty());

  test::WriteText(folder_ / "blocked", "");
  auto third = start(folder_ / "blocked/settings");
  third->SetDither(true);
  third->SetPhoneColours(false);
  EXPECT_TRUE(third->dither());
  EXPECT_FALSE(third->phone_colours());
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_TRUE(view_.messages[0].failure);
  EXPECT_EQ(view_.messages[0].text.rfind("Couldn't create '" + folder_ / "blocked'", 0), 0u)
      << view_.messages[0].text;
}

}  // namespace
}  // namespace sz
