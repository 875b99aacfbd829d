// Undo and redo as the window offers them, over every kind of change the
// form logic makes; and Lines around taking effect at once.
#include <vector>

#include <gtest/gtest.h>

#include "app/form_logic.h"
#include "editor/commands.h"
#include "editor/placement.h"
#include "tests/form/form_fixture.h"
#include "tests/support/theme_sis_fixture.h"

namespace sz {
namespace {

using test::FormLogicTest;

// What the user sees: the four screens and the options.
struct Seen {
  std::array<Image, kPaletteCount> screens;
  std::string lines, wallpaper;
  bool dither = false;
};

class UndoTest : public FormLogicTest {
 protected:
  Seen Look() {
    Seen seen;
    for (int p = 1; p <= kPaletteCount; ++p) seen.screens[p - 1] = logic_->theme().screen(p).drawn();
    seen.lines = view_.lines;
    seen.wallpaper = view_.wallpaper;
    seen.dither = logic_->dither();
    return seen;
  }
  void ExpectSeen(const Seen& want, const std::string& when) {
    EXPECT_EQ(view_.lines, want.lines) << when;
    EXPECT_EQ(view_.wallpaper, want.wallpaper) << when;
    EXPECT_EQ(logic_->dither(), want.dither) << when;
    for (int p = 1; p <= kPaletteCount; ++p)
      EXPECT_EQ(test::FirstDifference(logic_->theme().screen(p).drawn(), want.screens[p - 1]), "")
          << when << ", palette " << p;
  }
  void Import(int tab, const std::string& path) {
    view_.tab_index = tab;
    view_.answer = path;
    logic_->Command1Click();
  }
};

// Every kind of step made as the user makes it, then all undone, all redone
// and all undone again: each time the screens are pixel for pixel, and the
// options exactly, what that step showed; one step for each action.
TEST_F(UndoTest, UndoRedoUndoGivesBackEveryStepExactly) {
  const std::string sis = folder_ / "friend.sis";
  test::WriteBytes(sis, test::ThemeSisFixture(true, 2).Sis());
  struct Step {
    const char* name;
    std::function<void()> make;
  };
  const Step steps[] = {
      {"import", [&] { Import(0, picture_); }},
      {"drag",
       [&] {
         logic_->ScreenPressAt({50, 50});
         logic_->ScreenDragTo({40, 45});
         logic_->ScreenDragTo({30, 41});
         logic_->ScreenRelease();
       }},
      {"wheel burst",
       [&] {
         for (int i = 0; i < 3; ++i) {
           logic_->ScreenWheelAt({88, 110}, 120);
           now_ += 0.3;
         }
       }},
      {"arrow keys",
       [&] {
         for (FormKey key : {FormKey::kRight, FormKey::kRight, FormKey::kShiftDown})
           EXPECT_TRUE(logic_->ScreenKey(key));
       }},
      {"menu", [&] { logic_->ScreenMenu(PlaceMode::kFit); }},
      {"actual size", [&] { EXPECT_TRUE(logic_->ScreenKey(FormKey::kCtrl0)); }},
      {"lines around",
       [&] {
         view_.lines = "";
         logic_->OptionsEdited();
         view_.lines = "N";
         logic_->OptionsEdited();
       }},
      {"wallpaper",
       [&] {
         view_.wallpaper = "3";
         logic_->OptionsEdited();
       }},
      {"stamp on a picture", [&] { logic_->TestClick(); }},
      {"second import", [&] { Import(2, picture_); }},
      {"smooth gradients", [&] { EXPECT_TRUE(logic_->Shortcut(FormKey::kCtrlG)); }},
      {"open a theme", [&] { logic_->ImportFile(sis); }},
      {"stamp on a kept screen",
       [&] {
         view_.tab_index = 1;
         logic_->TestClick();
       }},
  };
  std::vector<Seen> seen{Look()};
  EXPECT_FALSE(logic_->CanUndo());
  for (const Step& step : steps) {
    now_ += 5;  // a pause: every step stands alone
    step.make();
    ASSERT_TRUE(view_.messages.empty()) << step.name << ": " << view_.messages.front().text;
    seen.push_back(Look());
    ASSERT_TRUE(logic_->CanUndo()) << step.name;
    EXPECT_FALSE(logic_->CanRedo()) << step.name;
  }
  const std::size_t last = seen.size() - 1;
  for (int round = 0; round < 3; ++round) {
    const bool back = round != 1;
    for (std::size_t n = 0; n < last; ++n) {
      const std::size_t at = back ? last - n - 1 : n + 1;
      if (back)
        logic_->Undo();
      else
        logic_->Redo();
      ExpectSeen(seen[at], std::string(back ? "undone to " : "redone to ") +
                               (at == 0 ? "the start" : steps[at - 1].name));
    }
    EXPECT_EQ(logic_->CanUndo(), !back);
    EXPECT_EQ(logic_->CanRedo(), back);
  }
  EXPECT_TRUE(view_.messages.empty());
  // A new step forgets what could be redone.
  Import(0, picture_);
  EXPECT_FALSE(logic_->CanRedo());
}

// Turns of the wheel, presses of the arrows and typing in one box are one
// step while they follow each other within a second; a pause or another
// kind of step ends the burst. Nothing that changes nothing is a step.
TEST_F(UndoTest, BurstsAreOneStepAndNoChangeIsNoStep) {
  Import(0, picture_);
  const Placement imported = logic_->theme().placed(1).placement();
  struct Case {
    const char* name;
    std::vector<double> gaps;  // seconds before each action
    std::function<void()> action;
    int steps;  // undo steps the actions made
  };
  const Case cases[] = {
      {"wheel in one burst", {0, 0.5, 0.9, 0.2}, [&] { logic_->ScreenWheelAt({10, 10}, -120); }, 1},
      {"wheel with a pause", {0, 0.5, 1.5}, [&] { logic_->ScreenWheelAt({10, 10}, 120); }, 2},
      {"arrows", {0, 0.1, 0.1}, [&] { logic_->ScreenKey(FormKey::kLeft); }, 1},
      {"each menu choice", {0, 0, 0},
       [&, i = 0]() mutable {
         const PlaceMode modes[] = {PlaceMode::kFit, PlaceMode::kCorner, PlaceMode::kFill};
         logic_->ScreenMenu(modes[i++]);
       },
       3},
      {"the place it has", {0, 0}, [&] { logic_->ScreenMenu(PlaceMode::kCorner); }, 0},
      {"a press without a move", {0}, [&] {
         logic_->ScreenPressAt({5, 5});
         logic_->ScreenRelease();
       }, 0},
      {"the same text typed over", {0}, [&] {
         view_.lines = "Y";
         logic_->OptionsEdited();
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PlacePicture(logic_->theme(), 1, imported, logic_->options(), nullptr));
    now_ += 10;
    // Back where the import left it, as a step of its own.
    logic_->ScreenMenu(PlaceMode::kCorner);
    now_ += 10;
    int before = 0;
    while (logic_->CanUndo()) {
      logic_->Undo();
      ++before;
    }
    for (int i = 0; i < before; ++i) logic_->Redo();
    for (double gap : c.gaps) {
      now_ += gap;
      c.action();
    }
    int after = 0;
    while (logic_->CanUndo()) {
      logic_->Undo();
      ++after;
    }
    EXPECT_EQ(after - before, c.steps);
    while (logic_->CanRedo()) logic_->Redo();
  }
}

// Changing Lines around composes every imported picture again at once; the
// samples keep theirs. Undoing it brings the lines back.
TEST_F(UndoTest, LinesAroundTakesEffectAtOnceOnImportedScreensOnly) {
  Import(0, picture_);
  Import(2, picture_);
  const Image sample = logic_->theme().screen(2).drawn();
  for (const char* lines : {"N", "Y", "n"}) {
    SCOPED_TRACE(lines);
    now_ += 5;
    view_.lines = lines;
    logic_->OptionsEdited();
    TextOptions options;
    options.lines_text = lines;
    twin_ = test::LoadTheme(folder_.path());
    for (int p : {1, 3}) ASSERT_TRUE(ImportPicture(*twin_, p, picture_, options, nullptr));
    ExpectScreensAsTwin();
    EXPECT_EQ(test::FirstDifference(logic_->theme().screen(2).drawn(), sample), "");
  }
  // "n" is not "Y": no lines, as for "N"; undone to "Y", and to "N".
  logic_->Undo();
  EXPECT_EQ(view_.lines, "Y");
  logic_->Undo();
  EXPECT_EQ(view_.lines, "N");
}

}  // namespace
}  // namespace sz
