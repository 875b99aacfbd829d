// Opening a file into the theme: the one way in for whatever the user picks
// or drops, a picture or an installation file saved before.
#pragma once

#include <functional>
#include <string>

#include "editor/theme.h"
#include "os/error.h"

namespace sz {

enum class OpenedKind {
  kNothing,  // the user kept the screens: nothing was opened
  kPicture,  // imported into the palette
  kTheme,    // all four screens replaced
};

struct OpenedFile {
  OpenedKind kind = OpenedKind::kNothing;
  // For a theme: the two options as it had them ("Y" or "N", "1" to "4"),
  // for the front end to show where the user types them.
  std::string lines_text;
  std::string wallpaper_text;
};

// Opens `path` into `theme`. An installation file (IsThemeFile: the name
// ends in ".sis") is read and checked whole first; then, if
// `may_replace_screens` agrees (null: it does), it replaces all four screens
// (ApplySisTheme) and `opened` says which options it had. Any other file is
// imported as a picture into palette `palette` (1..4) with `options`
// (ImportPicture). False, with the reason in `err`, when the file can't be
// read as what its name or content says: then nothing changed, and
// `may_replace_screens` was not asked.
bool OpenFileIntoTheme(Theme& theme, int palette, const std::string& path, const Options& options,
                       const std::function<bool()>& may_replace_screens, OpenedFile* opened,
                       Error* err);

}  // namespace sz
