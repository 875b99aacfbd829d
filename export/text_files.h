// The three text files of "Save SIS": the package script makesis reads, the
// notes the phone shows while installing, and the clean-up script.
//
// Each is built whole in memory and written in one piece, replacing any
// earlier file; nothing is appended, so writing twice gives the same bytes.
// Text is written as held (UTF-8, the narrow encoding here), with no
// byte-order mark and no line end beyond the listed ones.
#pragma once

#include <array>
#include <string>

#include "editor/theme.h"
#include "export/disk.h"
#include "export/runner.h"
#include "os/error.h"

namespace sz {

// Names in the work folder. The installation file is named by makesis after
// the script.
inline constexpr const char* kPackageScriptFile = "skinwright.pkg";
inline constexpr const char* kInstallNotesFile = "warning.txt";
inline constexpr const char* kCleanupScriptFile = "mybat.bat";
inline constexpr const char* kInstallationFile = "skinwright.sis";
// The phone-side companions the package carries; they must lie in the work
// folder when makesis runs.
inline constexpr std::array<const char*, 2> kCompanionFiles = {"stowfix.dat", "unstow.dat"};

// What the clean-up script deletes, in its order. The manifest is named as
// the shipped program's, whatever our program file is called; it is hidden
// and system where it exists, so `del` leaves it.
inline constexpr std::array<const char*, 18> kCleanupTargets = {
    "EidPic0.bmp",    "EidPic1.bmp",    "EidPic2.bmp",    "EidPic3.bmp",
    "EidPic4.bmp",    "EidPic.mbm",     "wallpaper1.bmp", "wallpaper2.bmp",
    "wallpaper3.bmp", "wallpaper4.bmp", "wallpaper1.mbm", "wallpaper2.mbm",
    "wallpaper3.mbm", "wallpaper4.mbm", "skinwright.pkg", "warning.txt",
    "SkinwrightZorb.exe.manifest", "mybat.bat"};

// "skinwright.pkg": twelve lines, each ended by a lone CR. Line 6 carries
// `wallpaper_option` verbatim, unchecked: a text naming no wallpaper makes
// makesis fail, which the export reports.
std::string PackageScriptText(const std::string& wallpaper_option);
// Whether `value` may stand as the wallpaper option. The package script
// carries it inside a quoted name on one line, so a double quote, CR or LF
// would end that name or line early and let the rest of the text add package
// lines of its own (any readable file into the package). No wallpaper's name
// holds one, so such a value is refused, with `field` (how the front end
// calls the setting) as the message's subject; every other value is taken as
// typed. Both front ends ask before anything is written, and
// WritePackageScript asks again.
inline constexpr const char* kWallpaperOptionName = "Install wallpaper";
bool CheckWallpaperOption(const std::string& value, const std::string& field, Error* err);
// "warning.txt": seven lines joined by CRLF, no line end after the last.
std::string InstallNotesText();
// "mybat.bat": eighteen `del` lines joined by CRLF, no line end after the
// last.
std::string CleanupScriptText();

// `work_folder` ends in a separator. The option is read now, at writing;
// one that CheckWallpaperOption refuses fails the write.
bool WritePackageScript(const std::string& work_folder, const Options& options, Error* err,
                        ExportDisk& disk = RealDisk());
bool WriteInstallNotes(const std::string& work_folder, Error* err, ExportDisk& disk = RealDisk());

// Writes "mybat.bat" and runs the command line "mybat.bat" in the work
// folder: every listed file that is there, and neither hidden nor system,
// goes, the script last. If the script cannot be written (a full disk, say),
// its lines still run from memory, so the intermediate files go all the
// same, and false is returned with the write's error. The same when the
// script cannot be run.
bool Cleanup(const std::string& work_folder, CommandRunner& runner, Error* err,
             ExportDisk& disk = RealDisk());

}  // namespace sz
