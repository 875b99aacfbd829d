// skinwright-cli's options, listed once. --help prints them, the build writes
// the manual page's OPTIONS section from them (cli/make_manual.cpp), and a
// test holds the README's option table to them, so the three cannot drift.
// No dependencies: the generator links this alone.
#pragma once

#include <string>

#include "os/translate.h"  // ToTranslate only: nothing to link

namespace sz {

struct CliOption {
  const char* name;   // "--palette"
  const char* value;  // what follows it ("N=FILE"), "" for none
  // What it does, as --help shows it (translated there; in English on the
  // manual page and in the README). Text in `backquotes` is typed as is:
  // bold on the manual page, code in the README, plain in --help.
  const char* help;
  // Said on the manual page and in the README only, right after `help`
  // (so it starts with its own punctuation); "" for nothing more.
  const char* more;
};

// In the order --help, the manual page and the README list them.
inline constexpr CliOption kCliOptions[] = {
    {"--palette", "N=FILE",
     ToTranslate("import a BMP, JPEG, GIF or PNG picture into palette N (1 Blue Sky, 2 Beach, 3 City, "
                 "4 Magenta); repeatable; palettes not given keep their sample screens"),
     "; the same palette twice is refused"},
    {"--place", "N=MODE",
     ToTranslate("where palette N's picture lies on its screen, as the window places it: `corner` (the "
                 "default: top-left, actual size), `fill`, `fit`, `centre`, or X,Y,SCALE (the picture "
                 "pixel at the screen's top-left corner, and the zoom, e.g. `120,40,0.5`)"),
     "; the zoom is more than 0 and at most 64, and the palette needs a `--palette` picture"},
    {"--from", "FILE.sis",
     ToTranslate("start from a theme saved before: its four screens, lines around and wallpaper; "
                 "`--palette` replaces single palettes and `--lines`, `--wallpaper` its options"),
     ""},
    {"--lines", "TEXT",
     ToTranslate("lines around the wallpaper, as the window's \"Lines around\": exactly `Y` means on "
                 "(default `Y`)"),
     ""},
    {"--wallpaper", "TEXT",
     ToTranslate("which palette's wallpaper becomes the phone's background, as the window's \"Install "
                 "wallpaper\": written into the package script as typed; a double quote or line break "
                 "is refused (default `1`)"),
     "; one that names no wallpaper fails the export and says that it must be 1, 2, 3 or 4"},
    {"--work-folder", "DIR",
     ToTranslate("where the files are made and `skinwright.sis` lands, created with its parents when "
                 "missing (default: the program's folder where it is portable, else the user's own)"),
     "; the companion files are copied in when it has none of its own; a file of that "
     "name is refused (\"it is not a folder\")"},
    {"--dither", "",
     ToTranslate("smooth gradients: each imported picture is dithered into the phone's 65,536 colours "
                 "before the decorations are drawn"),
     ""},
    {"--output", "FILE.sis",
     ToTranslate("save the installation file under this name (all or nothing) instead of "
                 "`skinwright.sis` in the work folder, which keeps the one it had"),
     "; a file already there stays as it was unless the save succeeds, and a read-only one "
     "is refused. Naming the work folder's own `skinwright.sis` is a plain save; another "
     "name Save SIS writes or removes there is refused"},
    {"--preview", "FILE",
     ToTranslate("also save the four composed screens side by side, 704 x 220 (times "
                 "`--preview-scale`), as a BMP"),
     ", in the phone's colours unless `--preview-colours picture` is given; a name Save SIS "
     "itself writes, removes or needs in the work folder (`EidPic0.bmp`, `skinwright.sis`, "
     "`stowfix.dat`, ..., in any case) is refused"},
    {"--preview-colours", "phone|picture",
     ToTranslate("the preview in the colours the phone shows (`phone`, the default) or as the 24-bit "
                 "screens that go into the package (`picture`)"),
     ""},
    {"--preview-scale", "N",
     ToTranslate("each preview pixel an N x N block, never smoothed; N a whole number from 1 (the "
                 "default) to 8"),
     ""},
    {"--stamp", "N",
     ToTranslate("draw the banner on palette N and save palette 2's picture as `new.bmp` in the work "
                 "folder"),
     " (the window's hidden `test` button)"},
    {"--language", "CODE",
     ToTranslate("the language of the messages and of this list: `en`, `de` or `ru` (default: "
                 "the desktop's); a language without a translation means English"),
     "; the theme, its files and the names printed never change with it"},
    {"--quiet", "", ToTranslate("no progress lines"), ""},
    {"--help", "", ToTranslate("list the options and exit"), ""},
    {"--version", "", ToTranslate("print the version and exit"), ""},
};

// What --help prints: the usage line, the options wrapped to 80 columns, the
// exit codes. `translate` (sz::Tr, or nullptr for English) translates all of
// it but the options' names and values.
std::string CliUsage(const char* (*translate)(const char*) = nullptr);

// The manual page's option list: one .TP paragraph an option, in troff.
std::string ManualOptions();

// The README's option table, in Markdown, from its header row to its last.
std::string ReadmeOptions();

}  // namespace sz
