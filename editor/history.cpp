/*
 * Keeps whole theme states for undo and redo, and turns a kept state back into drawn screens.
 * History only stores states and moves the position at_ among them; drawing is up to ApplyState,
 * which compares two states and has MakeScreen rebuild the screens that differ.
 */
#include "editor/history.h"

#include "editor/commands.h"
#include "raster/raster.h"

namespace sz {

bool ScreenSource::SameAs(const ScreenSource& other) const {
  if (stamped != other.stamped || picture != other.picture) return false;
  if (picture) return placement == other.placement;
  // Kept pixels are compared by pointer, so two separate captures count as different even when
  // their images look alike.
  return stored.SameAs(other.stored) && pixels == other.pixels;
}

ScreenSource KeptScreen(Theme& theme, int palette) {
  ScreenSource source;
  source.stored = theme.screen(palette).stored();
  source.pixels = std::make_shared<const Image>(theme.screen(palette).drawn());
  return source;
}

ScreenSource PictureScreen(Theme& theme, int palette) {
  ScreenSource source;
  source.picture = theme.placed(palette).file();
  source.placement = theme.placed(palette).placement();
  return source;
}

TextOptions ThemeState::options() const {
  TextOptions options;
  options.lines_text = lines_text;
  options.wallpaper_text = wallpaper_text;
  options.dither_on = dither;
  return options;
}

ThemeState KeptState(Theme& theme, const Options& options) {
  ThemeState state;
  for (int p = 1; p <= kPaletteCount; ++p) state.screens[p - 1] = KeptScreen(theme, p);
  state.lines_text = options.lines();
  state.wallpaper_text = options.wallpaper();
  state.dither = options.dither();
  return state;
}

bool MakeScreen(Theme& theme, int palette, const ScreenSource& source, const Options& options,
                Error* err) {
  Surface& screen = theme.screen(palette);
  PlacedPicture& placed = theme.placed(palette);
  if (source.picture) {
    // A picture that is already loaded is not assigned again; a mere change of placement goes
    // straight to PlacePicture.
    if (placed.file() != source.picture) {
      // As an import: the stored picture is the picture's file.
      if (!screen.AssignPicture(StoredPicture(source.picture), err)) return false;
      placed.Reset(source.picture);
    }
    if (!PlacePicture(theme, palette, source.placement, options, err)) return false;
  } else {
    if (!source.stored.SameAs(screen.stored()) && !screen.AssignPicture(source.stored, err))
      return false;
    if (source.pixels) {
      Image pixels = *source.pixels;
      HDC from = CreateImageDC(&pixels);
      BitBlt(screen.dc(), 0, 0, kScreenWidth, kScreenHeight, from, 0, 0, SRCCOPY);
      ReleaseImageDC(from);
    }
    placed.Reset(nullptr);
    screen.Refresh();
  }
  if (source.stamped) DrawBanner(theme, palette);
  return true;
}

bool ApplyState(Theme& theme, const ThemeState& from, const ThemeState& to, Error* err) {
  const TextOptions was = from.options(), now = to.options();
  const bool drawing_changed = LinesOn(was) != LinesOn(now) || was.dither() != now.dither();
  for (int p = 1; p <= kPaletteCount; ++p) {
    const ScreenSource& source = to.screens[p - 1];
    // Screens made from a picture are redrawn when lines or dithering change. Kept screens hold
    // finished pixels, so those options do not affect them.
    const bool remake = !source.SameAs(from.screens[p - 1]) || (source.picture && drawing_changed);
    // A failure leaves the palettes before p already remade and the later ones untouched.
    if (remake && !MakeScreen(theme, p, source, now, err)) return false;
  }
  return true;
}

History::History(ThemeState start) { steps_.push_back({std::move(start), 0}); }

void History::Record(ThemeState state, const std::string& burst) {
  // A new change drops the steps that could be redone: with at_ 2 of steps 0 to 4, steps 3 and 4
  // go.
  steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(at_) + 1, steps_.end());
  // Changes in one burst overwrite the current step, so one undo reverts them together. at_ > 0
  // protects the start, and Undo and Redo clear burst_ so the next change gets its own step.
  const bool joins = !burst.empty() && burst == burst_ && at_ > 0;
  burst_ = burst;
  if (joins) {
    steps_[at_] = {std::move(state), next_id_++};
    return;
  }
  steps_.push_back({std::move(state), next_id_++});
  ++at_;
  // The start counts as a step to go back to.
  while (steps_.size() > kMaxSteps + 1) {
    steps_.pop_front();
    // Removing the front shifts the indexes down, so at_ moves too and stays on the same step.
    --at_;
  }
}

const ThemeState& History::Undo() {
  burst_.clear();
  // At the oldest step this returns the current state again.
  if (at_ > 0) --at_;
  return steps_[at_].state;
}

const ThemeState& History::Redo() {
  burst_.clear();
  if (at_ + 1 < steps_.size()) ++at_;
  return steps_[at_].state;
}

}  // namespace sz
