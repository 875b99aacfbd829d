#include "editor/open_file.h"

#include "editor/commands.h"
#include "editor/theme_from_sis.h"

namespace sz {

bool OpenFileIntoTheme(Theme& theme, int palette, const std::string& path, const Options& options,
                       const std::function<bool()>& may_replace_screens, OpenedFile* opened,
                       Error* err) {
  *opened = {};
  if (!IsThemeFile(path)) {
    if (!ImportPicture(theme, palette, path, options, err)) return false;
    opened->kind = OpenedKind::kPicture;
    return true;
  }
  // Read and checked before anyone is asked: a file that is not a theme
  // needs no question.
  SisTheme read;
  if (!ReadSisThemeFile(path, &read, err)) return false;
  if (may_replace_screens && !may_replace_screens()) return true;
  ApplySisTheme(theme, read);
  opened->kind = OpenedKind::kTheme;
  opened->lines_text = read.lines_text();
  opened->wallpaper_text = read.wallpaper_text();
  return true;
}

}  // namespace sz
