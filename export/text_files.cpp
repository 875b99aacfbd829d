#include "export/text_files.h"

#include "export/batch.h"
#include "export/settings.h"
#include "os/translate.h"

namespace sz {

namespace {

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Puts the separator in front of a line once there is text before it, so "a" and "b" give "a",
// separator, "b" with nothing at the end. An empty first line would get no separator after it.
std::string Join(std::initializer_list<std::string> lines, const char* separator) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += separator;
    out += line;
  }
  return out;
}

}  // namespace

std::string PackageScriptText(const std::string& wallpaper_option) {
  // Lines 6 to 10 name the wallpapers with a capital W while the export
  // writes them with a small one; makesis matches names ignoring case, as
  // the phone's home platform does.
  const char* const lines[] = {
      "&EN",
      "#{\"Skinwright\"},(0x1020666A),3,0,1",
      "(0x101F9071), 0, 0, 0, {\"Series60ProductID\"}",
      "\"warning.txt\" - \"\",FT,TC",
      "\"EidPic.mbm\"-\"!:\\system\\apps\\skinwright\\EidPic.mbm\"",
      nullptr,  // the background wallpaper, built below
      "\"Wallpaper1.mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper1.mbm\"",
      "\"Wallpaper2.mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper2.mbm\"",
      "\"Wallpaper3.mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper3.mbm\"",
      "\"Wallpaper4.mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper4.mbm\"",
      "\"stowfix.dat\"-\"!:\\system\\apps\\skinwright\\stowfix.exe\",FR,RI,RW",
      "\"unstow.dat\"-\"!:\\system\\apps\\skinwright\\unstow.exe\",FR,RR,RW",
  };
  std::string out;
  // The null entry keeps the sixth place for the line that depends on the option: "2" gives
  // "Wallpaper2.mbm" - "c:\system\data\Backgroundimage.mbm".
  for (const char* line : lines) {
    if (line) out += line;
    else out += "\"Wallpaper" + wallpaper_option + ".mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\"";
    out += '\r';
  }
  return out;
}

bool CheckWallpaperOption(const std::string& value, const std::string& field, Error* err) {
  if (value.find_first_of("\"\r\n") == std::string::npos) return true;
  // The reason is shown to the user; the texts that go into files are never translated.
  return Fail(err, "use", field,
              Tr("the text holds a double quote or a line break, which no wallpaper's name has"),
              ErrorCode::kBadData);
}

std::string InstallNotesText() {
  const std::string web = kMakersWebAddress;
  return Join(
      {
          "Welcome to Skinwright Zorb SX1 only!",
          "This program requires patched firmware to be present in your phone.  Install "
          "skinwright on the same drive your EidPic.mbm is stored. You can find detailed "
          "instructions about modifying some applications on Z drive of your SX1 to enable "
          "theming on internet, in particular " +
              web + " forum.",
          "You have to restart the phone after installation of Skinwright for changes to take "
          "effect.",
          "If you make themes with this tool, share it with us.",
          std::string(kMakersName) + " / " + kMakersTeamName,
          kMakersEmail,
          web,
      },
      "\r\n");
}

std::string CleanupScriptText() {
  std::string out;
  // The order counts: the list ends with the script itself, which cmd.exe reads from disk as it
  // goes, so deleting it sooner would cut off the lines after it.
  for (const char* name : kCleanupTargets) {
    if (!out.empty()) out += "\r\n";
    out += "del ";
    out += name;
  }
  return out;
}

bool WritePackageScript(const std::string& work_folder, const Options& options, Error* err,
                        ExportDisk& disk) {
  // The same local copy is checked and then written, so the text in the script is the one that
  // passed.
  const std::string wallpaper = options.wallpaper();
  if (!CheckWallpaperOption(wallpaper, kWallpaperOptionName, err)) return false;
  return disk.WriteFile(work_folder + kPackageScriptFile,
                        ToBytes(PackageScriptText(wallpaper)), "write", err);
}

// The package script's fourth line names this file.
bool WriteInstallNotes(const std::string& work_folder, Error* err, ExportDisk& disk) {
  return disk.WriteFile(work_folder + kInstallNotesFile, ToBytes(InstallNotesText()), "write",
                        err);
}

bool Cleanup(const std::string& work_folder, CommandRunner& runner, Error* err,
             ExportDisk& disk) {
  const std::string script = CleanupScriptText();
  if (!disk.WriteFile(work_folder + kCleanupScriptFile, ToBytes(script), "write", err)) {
    // The outcome of this run is not looked at, so err keeps the reason the write failed.
    RunBatchScript(script, work_folder, nullptr);
    return false;
  }
  ProcessResult run = runner.Run(kCleanupScriptFile, work_folder);
  if (!run.started) {
    RunBatchScript(script, work_folder, nullptr);
    return Fail(err, "run", work_folder + kCleanupScriptFile, run.failure);
  }
  // True means the script was started, not that every file is gone: the exit code is not examined.
  return true;
}

}  // namespace sz
