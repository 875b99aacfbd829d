// skinwright-cli: builds a theme without the window. Parses its arguments,
// then drives the same core the window drives: import, banner stamp, Save SIS.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "editor/placement.h"
#include "editor/theme.h"

namespace sz {

// Exit codes, one per kind of failure.
enum CliExit {
  kCliOk = 0,
  kCliBadArguments = 2,
  kCliUnreadablePicture = 3,  // a picture or the --from theme
  kCliExportFailed = 4,
  kCliCannotStart = 5,  // the program's own files (assets, companions, converters) are missing
  // Stopped by a signal during the export, after cleaning up: 128 + the
  // signal's number (129 SIGHUP, 130 SIGINT, 143 SIGTERM).
  kCliStoppedBase = 128,
};

// The largest --preview-scale.
constexpr int kMaxPreviewScale = 8;

// The names of files and folders are kept in the platform's separators (on
// Windows '\' only), whichever the user typed.
struct CliArgs {
  std::array<std::string, kPaletteCount> pictures;  // "" keeps the sample screen
  std::array<PlaceRequest, kPaletteCount> places;   // each picture's placement (default: corner)
  TextOptions options;
  // An installation file to start from (""): its screens replace the samples,
  // its options count unless --lines or --wallpaper was given.
  std::string from;
  bool lines_given = false;
  bool wallpaper_given = false;
  std::string work_folder;  // "" means the program's folder
  std::string preview;      // BMP of the four composed screens, or ""
  std::string output;       // "Save SIS as": the installation file's name, or ""
  // The preview in the phone's colours (ToPhoneColours), or as the 24-bit
  // screens that go into the package.
  bool preview_phone_colours = true;
  int preview_scale = 1;  // each screen pixel an N x N block, 1..kMaxPreviewScale
  int stamp = 0;            // palette to stamp the banner on, 0 for none
  std::string language;  // --language: a code as SetLanguage takes it, "" for the desktop's
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// Fills *args from the arguments after the program's name; on a bad argument
// returns false with *err set.
bool ParseCliArgs(const std::vector<std::string>& argv, CliArgs* args, Error* err);

// Runs the whole command. `program_folder` is where the assets, bmconv and
// makesis are, ending in a separator. Results go to `out`, progress and
// errors to `log`.
int RunCli(const CliArgs& args, const std::string& program_folder, std::ostream& out,
           std::ostream& log);

// The program: with no arguments the usage on `log` and kCliBadArguments;
// otherwise ParseCliArgs, then RunCli. `argv` as ParseCliArgs takes it.
int CliMain(const std::vector<std::string>& argv, const std::string& program_folder,
            std::ostream& out, std::ostream& log);

}  // namespace sz
