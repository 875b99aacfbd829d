// Undo and redo. Each step keeps what it needs to make the four screens
// again, not their pixels: a screen is either an imported picture at a
// placement (the decoded picture shared by every step that shows it) or a
// screen kept as it was taken (a sample, or a screen of a theme opened from
// an installation file), perhaps with the banner stamped over it; and the
// options that decide how a picture is drawn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "editor/placement.h"
#include "editor/theme.h"
#include "os/error.h"
#include "pictures/picture_file.h"
#include "pictures/surface.h"
#include "raster/image.h"

namespace sz {

struct ScreenSource {
  // A picture imported into the screen, at `placement`; null for a screen
  // kept as it was taken.
  std::shared_ptr<const PictureFile> picture;
  Placement placement;
  // A screen kept as it was taken: its stored picture and what it showed.
  StoredPicture stored;
  std::shared_ptr<const Image> pixels;
  // The banner was stamped over it.
  bool stamped = false;

  // The same screen: the same picture at the same placement, or the same
  // kept screen, stamped alike.
  bool SameAs(const ScreenSource& other) const;
};

// Palette `palette`'s screen as it is now, kept as it is (its pixels are
// copied once, then shared by every step that shows it).
ScreenSource KeptScreen(Theme& theme, int palette);
// Palette `palette`'s imported picture at its placement.
ScreenSource PictureScreen(Theme& theme, int palette);

struct ThemeState {
  std::array<ScreenSource, kPaletteCount> screens;
  std::string lines_text = "Y";
  std::string wallpaper_text = "1";
  bool dither = false;
  TextOptions options() const;
};

// The state of `theme` now, every screen kept as it is shown, with
// `options`: the start of a history.
ThemeState KeptState(Theme& theme, const Options& options);

// Makes palette `palette`'s screen from `source` with `options`: a picture is
// composed at its placement with the decorations the options ask for (its
// file read again only when the screen showed another picture), a kept
// screen shown as it was; then the banner when it was stamped. False with
// `err` when the picture can no longer be read; the screen is then left as
// it was.
bool MakeScreen(Theme& theme, int palette, const ScreenSource& source, const Options& options,
                Error* err);

// Takes `theme` from state `from` to state `to`: only the screens whose
// source differs, or that hold a picture when lines around or dithering
// changed, are made again. Stops at the first screen that cannot be made.
bool ApplyState(Theme& theme, const ThemeState& from, const ThemeState& to, Error* err);

// The steps, oldest first, and where the user stands among them.
class History {
 public:
  // Steps kept; older ones are forgotten.
  static constexpr std::size_t kMaxSteps = 100;

  explicit History(ThemeState start);

  const ThemeState& current() const { return steps_[at_].state; }
  bool CanUndo() const { return at_ > 0; }
  bool CanRedo() const { return at_ + 1 < steps_.size(); }

  // A change made the theme `state`. What could be redone is forgotten. A
  // step of a `burst` (a name such as "wheel 2"; empty for none) that
  // follows a step of the same burst, with nothing undone between, joins it:
  // one turn of the wheel after another is one step.
  void Record(ThemeState state, const std::string& burst = "");
  // Ends any burst: the next step stands alone.
  void EndBurst() { burst_.clear(); }

  // The state to go back to (or forward to); the caller applies it. Only
  // when CanUndo() / CanRedo().
  const ThemeState& Undo();
  const ThemeState& Redo();

  // The current state is what the last save wrote.
  void MarkSaved() { saved_ = steps_[at_].id; }
  // Whether the theme differs from what the last save wrote (from the
  // start, when nothing was saved: any change counts, and undoing back to
  // the start counts as none).
  bool Unsaved() const { return steps_[at_].id != saved_; }

 private:
  struct Step {
    ThemeState state;
    std::uint64_t id;
  };
  std::deque<Step> steps_;
  std::size_t at_ = 0;
  std::uint64_t next_id_ = 1;
  std::uint64_t saved_ = 0;
  std::string burst_;
};

}  // namespace sz
