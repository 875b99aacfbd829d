// Undo and redo over the editor's kinds of change: an import, a placement,
// lines around, the banner stamp, opening a theme, dithering.
#include "editor/history.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/commands.h"
#include "editor/theme_from_sis.h"
#include "tests/support/theme_fixture.h"
#include "tests/support/theme_sis_fixture.h"

namespace sz {
namespace {

Image Gradient(int w, int h, int seed) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.At(x, y) = Rgb(x + seed, y * 2 + seed, (x ^ y) + seed);
  return img;
}

class HistoryTest : public test::ThemeTest {
 protected:
  // What the user sees after a step: the four screens and the options.
  struct Seen {
    std::array<Image, kPaletteCount> screens;
    std::string lines;
    bool dither;
  };
  Seen Look(const ThemeState& state) {
    Seen seen{{}, state.lines_text, state.dither};
    for (int p = 1; p <= kPaletteCount; ++p) seen.screens[p - 1] = theme_->screen(p).drawn();
    return seen;
  }
  void ExpectSeen(const Seen& want, const ThemeState& state, const std::string& when) {
    EXPECT_EQ(state.lines_text, want.lines) << when;
    EXPECT_EQ(state.dither, want.dither) << when;
    for (int p = 1; p <= kPaletteCount; ++p)
      EXPECT_EQ(test::FirstDifference(theme_->screen(p).drawn(), want.screens[p - 1]), "")
          << when << ", palette " << p;
  }
};

// Each kind of step done for real, then undone, redone and undone again:
// every time the screens are pixel for pixel those of that step.
TEST_F(HistoryTest, UndoRedoUndoGivesBackTheSameScreens) {
  TextOptions options;
  ThemeState state = KeptState(*theme_, options);
  History history(state);
  std::vector<Seen> seen{Look(state)};
  Error err;
  const auto step = [&](const std::string& burst = "") {
    history.Record(state, burst);
    seen.push_back(Look(state));
  };

  ASSERT_TRUE(ImportPicture(*theme_, 1, Save("a.bmp", Gradient(300, 260, 1)), options, &err));
  state.screens[0] = PictureScreen(*theme_, 1);
  step();
  ASSERT_TRUE(PlacePicture(*theme_, 1, PlacementFor(PlaceMode::kFill, 300, 260), options, &err));
  state.screens[0] = PictureScreen(*theme_, 1);
  step();
  // Lines around off: the picture screens are made again without them.
  ThemeState lines_off = state;
  lines_off.lines_text = "N";
  ASSERT_TRUE(ApplyState(*theme_, state, lines_off, &err)) << err.message;
  state = lines_off;
  step();
  DrawBanner(*theme_, 3);
  state.screens[2].stamped = true;
  step();
  // A theme opened from an installation file replaces all four screens.
  const test::ThemeSisFixture fixture(true, 2);
  SisTheme read;
  ASSERT_TRUE(ReadSisTheme(fixture.Sis(), "t.sis", &read, &err)) << err.message;
  ApplySisTheme(*theme_, read);
  TextOptions opened;
  opened.lines_text = read.lines_text();
  opened.wallpaper_text = read.wallpaper_text();
  state = KeptState(*theme_, opened);
  step();
  ASSERT_TRUE(ImportPicture(*theme_, 2, Save("b.bmp", Gradient(180, 230, 7)), opened, &err));
  state.screens[1] = PictureScreen(*theme_, 2);
  step();
  ThemeState dithered = state;
  dithered.dither = true;
  ASSERT_TRUE(ApplyState(*theme_, state, dithered, &err)) << err.message;
  state = dithered;
  step();

  const std::size_t last = seen.size() - 1;
  for (std::size_t k = last; k > 0; --k) {
    const ThemeState from = history.current();
    ASSERT_TRUE(history.CanUndo());
    ASSERT_TRUE(ApplyState(*theme_, from, history.Undo(), &err)) << err.message;
    ExpectSeen(seen[k - 1], history.current(), "undone to step " + std::to_string(k - 1));
  }
  EXPECT_FALSE(history.CanUndo());
  for (std::size_t k = 1; k <= last; ++k) {
    const ThemeState from = history.current();
    ASSERT_TRUE(history.CanRedo());
    ASSERT_TRUE(ApplyState(*theme_, from, history.Redo(), &err)) << err.message;
    ExpectSeen(seen[k], history.current(), "redone to step " + std::to_string(k));
  }
  EXPECT_FALSE(history.CanRedo());
  for (std::size_t k = last; k > 0; --k) {
    const ThemeState from = history.current();
    ASSERT_TRUE(ApplyState(*theme_, from, history.Undo(), &err)) << err.message;
    ExpectSeen(seen[k - 1], history.current(), "undone again to step " + std::to_string(k - 1));
  }
}

// Undoing a placement of the same picture composes from the part kept in
// memory (a small picture is kept whole) and reads nothing: a picture file
// changed meanwhile still undoes, and no step opens the file again.
TEST_F(HistoryTest, UndoingAPlacementReadsNothing) {
  TextOptions options;
  const std::string path = Save("a.bmp", Gradient(300, 260, 3));
  Error err;
  ASSERT_TRUE(ImportPicture(*theme_, 1, path, options, &err));
  ThemeState before = KeptState(*theme_, options);
  before.screens[0] = PictureScreen(*theme_, 1);
  const Image corner = theme_->screen(1).drawn();
  ASSERT_TRUE(PlacePicture(*theme_, 1, {20, 10, 1}, options, &err));
  ThemeState after = before;
  after.screens[0] = PictureScreen(*theme_, 1);
  test::WriteText(path, "gone");
  ASSERT_TRUE(ApplyState(*theme_, after, before, &err)) << err.message;
  EXPECT_EQ(test::FirstDifference(theme_->screen(1).drawn(), corner), "");
}

ThemeState Labelled(const std::string& label) {
  ThemeState state;
  state.wallpaper_text = label;
  return state;
}

TEST(History, StepsBurstsAndTheLimit) {
  History history(Labelled("start"));
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.Unsaved());
  history.Record(Labelled("a"));
  EXPECT_TRUE(history.Unsaved());
  // Turns of the wheel on one screen are one step; another burst is not.
  history.Record(Labelled("w1"), "wheel 1");
  history.Record(Labelled("w2"), "wheel 1");
  history.Record(Labelled("x1"), "wheel 2");
  EXPECT_EQ(history.Undo().wallpaper_text, "w2");
  EXPECT_EQ(history.Undo().wallpaper_text, "a");
  // After an undo the burst is over, and a new step forgets the redo.
  history.Record(Labelled("w3"), "wheel 1");
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.Undo().wallpaper_text, "a");
  EXPECT_EQ(history.Redo().wallpaper_text, "w3");
  history.EndBurst();
  history.Record(Labelled("w4"), "wheel 1");
  EXPECT_EQ(history.Undo().wallpaper_text, "w3");

  // Saved, changed, undone back to the saved state: nothing unsaved.
  history.MarkSaved();
  EXPECT_FALSE(history.Unsaved());
  history.Redo();
  EXPECT_TRUE(history.Unsaved());
  history.Undo();
  EXPECT_FALSE(history.Unsaved());
  // Back to the start, which was never saved: unsaved.
  while (history.CanUndo()) history.Undo();
  EXPECT_EQ(history.current().wallpaper_text, "start");
  EXPECT_TRUE(history.Unsaved());

  // The limit: the oldest steps are forgotten, the newest kept.
  History long_one(Labelled("start"));
  for (int i = 1; i <= 150; ++i) long_one.Record(Labelled(std::to_string(i)));
  int undone = 0;
  while (long_one.CanUndo()) long_one.Undo(), ++undone;
  EXPECT_EQ(undone, static_cast<int>(History::kMaxSteps));
  EXPECT_EQ(long_one.current().wallpaper_text, "50");
}

}  // namespace
}  // namespace sz
