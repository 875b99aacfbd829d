// "Save SIS": cuts the four palette screens into the phone's bitmaps, has
// bmconv turn them into multi-bitmap files, writes the package script and
// the install notes, has makesis build the installation file, and removes
// the intermediate files with the clean-up script. Everything happens in the
// theme's work folder; the tools run there one after another.
//
// A stop request (os/stop.h) ends it early: the converter running is
// stopped with everything it started, no later step runs, the clean-up
// still does, and what the killed converter left half-made goes too. An
// installation file from an earlier export stays as it was, unless this one
// had already finished it.
//
// Unlike the tool it descends from, the export says whether it worked: the
// first step that fails ends the work (nothing later could be right), the
// clean-up still runs, and the result names the failed step and why, with
// the tool's own words when a tool failed. An installation file left from an
// earlier export is never reported as this one's, and never removed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "editor/theme.h"
#include "export/disk.h"
#include "export/runner.h"

namespace sz {

// The steps in their order; the numbers are the ones progress shows.
enum class ExportStep {
  kNone = 0,
  kSaveBanner = 1,            // "EidPic0.bmp"
  kSizeCanvasForTops = 2,     // drawable 176 x 68
  kSaveTops = 3,              // "EidPic1.bmp" .. "EidPic4.bmp"
  kSizeCanvasForWallpapers = 4,
  kSaveWallpapers = 5,        // "wallpaper1.bmp" .. "wallpaper4.bmp"
  kConvertIdlePictures = 6,   // bmconv -> "EidPic.mbm"
  kConvertWallpapers = 7,     // bmconv -> "wallpaper1.mbm" .. "wallpaper4.mbm"
  kWritePackageScript = 8,    // "skinwright.pkg"
  kWriteInstallNotes = 9,     // "warning.txt"
  kBuildPackage = 10,         // makesis -> "skinwright.sis"
  kCleanup = 11,              // "mybat.bat"
};
constexpr int kExportStepCount = 11;

// The lock file that keeps a second Save SIS out of a work folder while one
// runs there; a dot file, hidden on Windows, so the clean-up leaves it.
inline constexpr const char* kWorkFolderLockFile = ".skinwright.lock";

// What the step does, for messages, in the user's language: "save the banner", ...
const char* ExportStepName(ExportStep step);

struct ExportResult {
  bool ok = false;
  // On success: the installation file this export wrote (the save-as name
  // when one was given).
  std::string sis_path;
  // On failure: the first step that failed (kNone when the export did not
  // start: another Save SIS holds the work folder), and the whole story in
  // the project's message shape, e.g.
  //   "Couldn't build '/w/skinwright.sis': makesis.exe ended with exit code 1:
  //    skinwright.pkg(6) : error: file not found ..."
  ExportStep failed_step = ExportStep::kNone;
  std::string message;
  // The failing tool's output as it printed it (empty for other failures);
  // `message` carries at most the first few kilobytes of it.
  std::string tool_output;
  // True when a stop request ended it (ok is false, `failed_step` is the
  // step it stopped in).
  bool stopped = false;
  // True when `message` tells the cause in the user's terms without the
  // tool's words, which a front end then shows apart (a wallpaper text that
  // names no wallpaper, say).
  bool output_apart = false;
  // Things that went wrong without spoiling the result, such as files the
  // clean-up could not remove. One message each.
  std::vector<std::string> warnings;
};

struct ExportSetup {
  // Searched first for bmconv and makesis (the platform looks in the calling
  // program's folder first). Empty: this executable's folder.
  std::string program_folder;
  // Seams for tests. Null: the real spawner and disk.
  CommandRunner* runner = nullptr;
  ExportDisk* disk = nullptr;
  // How long each converter run may take before it is stopped (with what
  // it started) and the export fails.
  std::chrono::milliseconds tool_time_limit = kToolTimeLimit;
  // Called about every 50 ms while a converter runs (ProcessRequest's
  // while_waiting): a window keeps drawing and hears its close box.
  std::function<void()> while_waiting;
  // Called once per step (and per tool run) with one line of progress.
  std::function<void(const std::string&)> progress;
  // How the front end calls the wallpaper option, for messages.
  std::string wallpaper_field = "Install wallpaper";
  // "Save SIS as...": the installation file the user named. The export runs
  // in the work folder as always; once the package there proved good it is
  // saved under this name all or nothing (a file already there stays as it
  // was unless the save succeeds), and the work folder's earlier
  // installation file is left as it was. Empty: the work folder's
  // "skinwright.sis", as "Save SIS" does.
  std::string save_as;
};

// Readies a work folder that is not the program's own: makes it with its
// parents and copies into it each companion file (kCompanionFiles) it lacks
// from `program_folder`; files it has are the user's and stay. *copied (when
// not null) tells whether anything was copied.
bool ProvideCompanionFiles(const std::string& program_folder, const std::string& work_folder,
                           bool* copied, Error* err);

// Whether what the export needs of the program is there: each companion
// file in `work_folder` or, failing that, in `program_folder` (where
// ProvideCompanionFiles takes it from), and bmconv and makesis found as the
// export will look for them. Fails with kNotFound naming the first missing
// one. Reads nothing and writes nothing.
bool CheckProgramFiles(const std::string& program_folder, const std::string& work_folder,
                       Error* err);

// The name in `work_folder` that `file` would land on (symlinks followed,
// as a save follows them) when it is one the export makes, deletes or needs
// there, or the banner stamp's picture when `stamp` (the stamp writes it),
// else "". Names are matched ignoring case, as the clean-up and makesis
// match them. A file the user names for a save must not be one of these.
std::string WorkingNameOf(const std::string& file, const std::string& work_folder, bool stamp);
// False, with "Couldn't <verb> '<subject>': it names '<name>' in the work
// folder, ..." in `err`, when `file` is one of those (WorkingNameOf) other
// than `allowed` (empty: none is).
bool CheckNotWorkingFile(const std::string& verb, const std::string& subject,
                         const std::string& file, const std::string& work_folder, bool stamp,
                         const std::string& allowed, Error* err);

// Runs the export for the theme as it stands, reading the options when each
// step needs them. The palette screens are only read. The work canvas keeps
// its last size and the fourth wallpaper as its stored picture.
ExportResult SaveSis(Theme& theme, const Options& options, const ExportSetup& setup = {});

}  // namespace sz
