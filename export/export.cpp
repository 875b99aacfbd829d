#include "export/export.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "editor/commands.h"
#include "export/text_files.h"
#include "export/tool_name.h"
#include "os/folder_lock.h"
#include "os/file_util.h"
#include "os/process.h"
#include "os/stop.h"
#include "os/set_aside.h"
#include "raster/raster.h"
#include "os/utf8_path.h"
#include "tools/makesis/sis_reader.h"
#include "os/translate.h"

namespace sz {

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}


constexpr int kTopCanvasOuterWidth = kScreenWidth + 2;  // drawable 176 x 68
constexpr int kTopCanvasOuterHeight = kTopBandHeight + 2;
// With lines on, the wallpaper leaves out the white side columns 0 and 175.
constexpr int kNarrowWallpaperWidth = kScreenWidth - 2;
constexpr int kWallpaperCanvasOuterHeight = kWallpaperHeight + 2;

// Saves the surface's stored picture as a 24-bit BMP through the disk seam.
bool SaveStored(const Surface& surface, const std::string& path, ExportDisk& disk, Error* err) {
  Bytes bmp;
  return surface.stored().EncodeBmp(path, &bmp, err) && disk.WriteFile(path, bmp, "save", err);
}

// The tool's output without carriage returns, blank lines and trailing
// blanks, for a message.
std::string Tidy(const std::string& output) {
  std::string out;
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (line.empty()) continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

// How much of a tool's output a message quotes; the whole of it travels in
// ExportResult::tool_output (the window's Details).
constexpr std::size_t kMaxToolOutputInMessage = 4096;

// The first kMaxToolOutputInMessage bytes of `said`, cut at a line end where
// there is one, and how much was left out.
std::string Capped(const std::string& said) {
  if (said.size() <= kMaxToolOutputInMessage) return said;
  std::size_t cut = said.rfind('\n', kMaxToolOutputInMessage);
  const bool at_line_end = cut != std::string::npos && cut != 0;
  if (!at_line_end) cut = kMaxToolOutputInMessage;
  const std::size_t left = said.size() - cut - (at_line_end ? 1 : 0);
  return said.substr(0, cut) + "\n[" +
         TrCount("{1} more byte of output", "{1} more bytes of output", left, {std::to_string(left)}) +
         "]";
}

// "2 minutes", "1 second", "300 ms": a time limit for a message.
std::string DurationText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  if (ms > 0 && ms % 60000 == 0) {
    const unsigned long n = static_cast<unsigned long>(ms / 60000);
    return TrCount("{1} minute", "{1} minutes", n, {std::to_string(n)});
  }
  if (ms > 0 && ms % 1000 == 0) {
    const unsigned long n = static_cast<unsigned long>(ms / 1000);
    return TrCount("{1} second", "{1} seconds", n, {std::to_string(n)});
  }
  // Translators: milliseconds.
  return Tr("{1} ms", {std::to_string(ms)});
}

class Pipeline {
 public:
  Pipeline(Theme& theme, const Options& options, const ExportSetup& setup)
      : theme_(theme),
        options_(options),
        setup_(setup),
        system_runner_(setup.program_folder, setup.tool_time_limit, setup.while_waiting),
        runner_(setup.runner ? *setup.runner : system_runner_),
        disk_(setup.disk ? *setup.disk : RealDisk()),
        w_(WithTrailingSeparator(theme.work_folder)) {}

  ExportResult Run() {
    // One Save SIS per work folder at a time: two would write the same
    // intermediate names, read each other's pictures and delete each other's
    // files. The lock is held to the end, clean-up included. A lock that
    // cannot be taken for any reason stops the run as surely as one that
    // is held: unguarded, it could break a run the lock failed to see.
    FolderLock lock;
    Error err;
    switch (lock.TryAcquire(w_, kWorkFolderLockFile, ErrorVerb("lock"), &err)) {
      case LockOutcome::kAcquired:
        break;
      case LockOutcome::kContended:
        result_.message = MakeError("save", theme_.work_folder,
                                    Tr("another Save SIS is running there"), ErrorCode::kBusy)
                              .message;
        return std::move(result_);
      case LockOutcome::kUnavailable:
        result_.message = err.message;
        return std::move(result_);
    }
    RemoveLeftovers();
    // Steps 1-10 stop at the first failure: every later step needs what the
    // failed one should have made, and makesis run on stale or missing
    // files could replace a good installation file with a wrong one. A stop
    // request is seen between steps here and during a converter's run by
    // RunTool.
    bool ok = Going(ExportStep::kSaveBanner) && SaveBanner() && Going(ExportStep::kSaveTops) &&
              SaveTops() && Going(ExportStep::kSaveWallpapers) && SaveWallpapers() &&
              Going(ExportStep::kConvertIdlePictures) && ConvertIdlePictures() &&
              Going(ExportStep::kConvertWallpapers) && ConvertWallpapers() &&
              Going(ExportStep::kWritePackageScript) && WriteTexts() &&
              Going(ExportStep::kBuildPackage) && BuildPackage();
    CleanUp();
    // A converter stopped at the time limit or on a stop request leaves its
    // temporary behind (it never got to rename or remove it).
    if (!ok && lock.held()) RemoveLeftovers();
    result_.ok = ok;
    if (ok) result_.sis_path = SavesElsewhere() ? setup_.save_as : w_ + kInstallationFile;
    return std::move(result_);
  }

 private:
  void Progress(ExportStep step, const std::string& what) {
    if (setup_.progress)
      setup_.progress(Tr("[{1}/{2}] {3}", {std::to_string(static_cast<int>(step)),
                                           std::to_string(kExportStepCount), what}));
  }

  // False, the export marked as stopped in `step`, once a stop is
  // requested.
  bool Going(ExportStep step) {
    if (!StopRequested()) return true;
    return Stopped(step);
  }

  bool Stopped(ExportStep step) {
    result_.stopped = true;
    return Failed(step, MakeError("build", w_ + kInstallationFile,
                                  Tr("Save SIS was stopped before it was finished")));
  }

  bool Failed(ExportStep step, const Error& err, std::string tool_output = "") {
    result_.failed_step = step;
    result_.message = err.message;
    result_.tool_output = std::move(tool_output);
    return false;
  }

  // Temporaries of the names the export writes, left by a run that was
  // killed mid-save (by the export, bmconv or makesis), and an earlier
  // installation file it had set aside. Only with the lock held: a running
  // export's files look the same. Nothing else in the folder is touched.
  void RemoveLeftovers() {
    PutBackEarlierPackage();
    std::vector<std::string> ours(kCleanupTargets.begin(), kCleanupTargets.end());
    ours.push_back(kInstallationFile);
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(PathFromUtf8(w_), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = Utf8FromPath(it->path().filename());
      for (const std::string& target : ours) {
        if (!IsAtomicSaveLeftover(name, target)) continue;
        std::error_code failed;
        fs::remove(it->path(), failed);
        if (failed) result_.warnings.push_back(MakeError("delete", w_ + name, failed.message()).message);
        break;
      }
    }
  }

  // Step 1.
  bool SaveBanner() {
    Progress(ExportStep::kSaveBanner, Tr("save the banner as EidPic0.bmp"));
    Error err;
    if (!SaveStored(theme_.banner(), w_ + "EidPic0.bmp", disk_, &err))
      return Failed(ExportStep::kSaveBanner, err);
    return true;
  }

  // Steps 2 and 3: the top band of each screen, rows 0-67 with the
  // separator row, as "EidPic<p>.bmp".
  bool SaveTops() {
    Surface& canvas = theme_.work_canvas();
    Progress(ExportStep::kSizeCanvasForTops, Tr("size the work canvas to 176 x 68"));
    canvas.SetOuterSize(kTopCanvasOuterWidth, kTopCanvasOuterHeight);
    Progress(ExportStep::kSaveTops, Tr("save the top pictures EidPic1.bmp to EidPic4.bmp"));
    for (int p = 1; p <= kPaletteCount; ++p) {
      BitBlt(canvas.dc(), 0, 0, kScreenWidth, kTopBandHeight, theme_.screen(p).dc(), 0, 0,
             SRCCOPY);
      canvas.SnapshotToStored();
      Error err;
      if (!SaveStored(canvas, w_ + "EidPic" + std::to_string(p) + ".bmp", disk_, &err))
        return Failed(ExportStep::kSaveTops, err);
    }
    return true;
  }

  // Steps 4 and 5: the wallpaper band, rows 68-199, without the side
  // columns when lines are on. The option is read at each use.
  bool SaveWallpapers() {
    Surface& canvas = theme_.work_canvas();
    const bool narrow = LinesOn(options_);
    Progress(ExportStep::kSizeCanvasForWallpapers,
             narrow ? Tr("size the work canvas to 174 x 132") : Tr("size the work canvas to 176 x 132"));
    canvas.SetOuterSize(narrow ? kNarrowWallpaperWidth + 2 : kScreenWidth + 2,
                        kWallpaperCanvasOuterHeight);
    Progress(ExportStep::kSaveWallpapers, Tr("save the wallpapers wallpaper1.bmp to wallpaper4.bmp"));
    for (int p = 1; p <= kPaletteCount; ++p) {
      if (LinesOn(options_))
        BitBlt(canvas.dc(), 0, 0, kNarrowWallpaperWidth, kWallpaperHeight, theme_.screen(p).dc(),
               1, kWallpaperTop, SRCCOPY);
      else
        BitBlt(canvas.dc(), 0, 0, kScreenWidth, kWallpaperHeight, theme_.screen(p).dc(), 0,
               kWallpaperTop, SRCCOPY);
      canvas.SnapshotToStored();
      Error err;
      if (!SaveStored(canvas, w_ + "wallpaper" + std::to_string(p) + ".bmp", disk_, &err))
        return Failed(ExportStep::kSaveWallpapers, err);
    }
    return true;
  }

  // The installation file as makesis will write it: the file a symlink
  // standing at its name finally points to (the user may have linked it
  // anywhere), or that name itself.
  std::filesystem::path InstallationTarget() const {
    namespace fs = std::filesystem;
    fs::path p = PathFromUtf8(w_ + kInstallationFile);
    for (int hops = 0; hops < 40; ++hops) {
      std::error_code ec;
      if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
      const fs::path link = fs::read_symlink(p, ec);
      if (ec) break;
      p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return p;
  }

  // An earlier installation file that a run stopped while makesis ran (or
  // before it could tidy up) left set aside goes back under its name: the
  // file now there, if any, was never checked.
  void PutBackEarlierPackage() {
    namespace fs = std::filesystem;
    const fs::path target = InstallationTarget();
    const std::string name = Utf8FromPath(target.filename());
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
      if (!IsSetAsideName(Utf8FromPath(it->path().filename()), name)) continue;
      Error err;
      if (!PutFileBack(Utf8FromPath(it->path()), Utf8FromPath(target), ErrorVerb("restore"), &err))
        result_.warnings.push_back(err.message);
      break;
    }
  }

  // Runs one tool in the work folder. It has worked when it started, ended
  // with exit code 0, and `output_name` is a file it wrote during this run.
  // With `fresh_output` whatever stands under that name goes first (it is
  // the export's own intermediate name: a link planted there must not be
  // written through by the tool).
  bool RunTool(ExportStep step, const std::string& command_line, const std::string& output_name,
               const char* verb, bool fresh_output) {
    Progress(step, ToolDisplayCommand(command_line));
    const std::string output_path = w_ + output_name;
    Error err;
    if (fresh_output && !RemoveName(output_path, verb, &err)) return Failed(step, err);
    const std::optional<FileStamp> before = disk_.Stamp(output_path);
    ProcessResult run = runner_.Run(command_line, w_);
    const std::vector<std::string> words = SplitCommandLine(command_line);
    const std::string tool = ToolDisplayName(words.empty() ? command_line : words[0]);
    if (!run.started) {
      std::string reason = run.failure;
      if (run.failure_code == ErrorCode::kNotFound)
        reason = Tr("no such program beside the program ('{1}'), in the work folder or on the "
                    "search path",
                    {setup_.program_folder.empty() ? ThisProgramFolder() : setup_.program_folder});
      return Failed(step, MakeError("run", tool, reason, run.failure_code));
    }
    if (run.stopped) return Stopped(step);
    const std::string said = Capped(Tidy(run.output));
    if (run.timed_out || run.signal != 0 || run.exit_code != 0) {
      std::string reason =
          run.timed_out ? Tr("{1} did not finish within {2} and was stopped",
                             {tool, DurationText(setup_.tool_time_limit)})
          : run.signal != 0 ? Tr("{1} was killed by signal {2}", {tool, std::to_string(run.signal)})
                            : Tr("{1} ended with exit code {2}", {tool, std::to_string(run.exit_code)});
      if (!said.empty()) reason += ":\n" + said;
      return Failed(step, MakeError(verb, output_path, reason), run.output);
    }
    const std::optional<FileStamp> after = disk_.Stamp(output_path);
    if (!after || after == before) {
      std::string reason = Tr("{1} reported success but did not write it", {tool});
      if (!said.empty()) reason += ":\n" + said;
      return Failed(step, MakeError(verb, output_path, reason), run.output);
    }
    return true;
  }

  // Removes whatever stands at `path` that is not a folder, a symlink as a
  // link. Nothing there is fine.
  static bool RemoveName(const std::string& path, const char* verb, Error* err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p = PathFromUtf8(path);
    const fs::file_status st = fs::symlink_status(p, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) return true;
    if (fs::remove(p, ec) || !ec) return true;
    return Fail(err, verb, path, ec.message(), ErrorCodeFromErrno(ec.value()));
  }

  // Step 6.
  bool ConvertIdlePictures() {
    return RunTool(ExportStep::kConvertIdlePictures,
                   "bmconv.exe EidPic.mbm /c24EidPic0.bmp /c24EidPic1.bmp /c24EidPic2.bmp "
                   "/c24EidPic3.bmp /c24EidPic4.bmp",
                   "EidPic.mbm", ErrorVerb("convert"), true);
  }

  // Step 7: each wallpaper in colour, then the banner at bmconv's default
  // depth.
  bool ConvertWallpapers() {
    for (int k = 1; k <= kPaletteCount; ++k) {
      const std::string n = std::to_string(k);
      if (!RunTool(ExportStep::kConvertWallpapers,
                   "bmconv.exe wallpaper" + n + ".mbm /c24wallpaper" + n + ".bmp EidPic0.bmp",
                   "wallpaper" + n + ".mbm", ErrorVerb("convert"), true))
        return false;
    }
    return true;
  }

  // Steps 8 and 9.
  bool WriteTexts() {
    Error err;
    Progress(ExportStep::kWritePackageScript, Tr("write {1}", {kPackageScriptFile}));
    if (!WritePackageScript(w_, options_, &err, disk_))
      return Failed(ExportStep::kWritePackageScript, err);
    Progress(ExportStep::kWriteInstallNotes, Tr("write {1}", {kInstallNotesFile}));
    if (!WriteInstallNotes(w_, &err, disk_)) return Failed(ExportStep::kWriteInstallNotes, err);
    return true;
  }

  // Step 10. makesis names its output after the script. An earlier
  // installation file is renamed aside while makesis runs and comes back
  // unless the new one proved good, so a makesis that fails or writes a
  // damaged file costs the user nothing. A run stopped meanwhile leaves it
  // as "skinwright.sis.earlier" plus six letters or digits; the next Save SIS
  // puts it back.
  bool BuildPackage() {
    const std::string target = Utf8FromPath(InstallationTarget());
    std::string aside;
    Error err;
    // A read-only earlier file is kept, as makesis keeps one: set aside, it
    // would be replaced without a word.
    const std::string kept = SavesElsewhere() ? setup_.save_as : target;
    if (IsReadOnlyFile(kept))
      return Failed(ExportStep::kBuildPackage,
                    MakeError("write", kept, Tr("the file is read-only"), ErrorCode::kPermission));
    if (!SetFileAside(target, &aside, "build", &err))
      return Failed(ExportStep::kBuildPackage, err);
    bool ok = RunTool(ExportStep::kBuildPackage,
                      std::string("makesis.exe ") + kPackageScriptFile, kInstallationFile,
                      "build", false) &&
              CheckPackage();
    if (ok && SavesElsewhere()) {
      // The new package goes to the user's name; the work folder keeps what
      // it had.
      ok = SaveAs();
      std::error_code ignored;
      std::filesystem::remove(PathFromUtf8(target), ignored);
      if (!aside.empty() && !PutFileBack(aside, target, ErrorVerb("restore"), &err))
        result_.warnings.push_back(Tr("{1}; the earlier file is '{2}'", {err.message, aside}));
      return ok;
    }
    if (ok) {
      if (aside.empty()) return true;
      // The new file takes the earlier one's permissions, as a save over it
      // would have kept them.
      namespace fs = std::filesystem;
      std::error_code failed;
      const fs::file_status earlier = fs::status(PathFromUtf8(aside), failed);
      if (!failed) fs::permissions(PathFromUtf8(target), earlier.permissions(), failed);
      if (!fs::remove(PathFromUtf8(aside), failed) && failed)
        result_.warnings.push_back(MakeError("delete", aside, failed.message()).message);
      return true;
    }
    // What makesis left is no use to anyone: left, it could pass for a
    // good one.
    std::error_code ignored;
    if (aside.empty())
      std::filesystem::remove(PathFromUtf8(target), ignored);
    else if (!PutFileBack(aside, target, ErrorVerb("restore"), &err))
      result_.warnings.push_back(Tr("{1}; the earlier file is '{2}'", {err.message, aside}));
    ExplainWallpaper();
    return false;
  }

  // After a failed build: a wallpaper option that names no wallpaper is the
  // likely cause.
  void ExplainWallpaper() {
    // The script names the background wallpaper after the option as typed,
    // so a text naming none makes makesis miss a file the clean-up has
    // removed by the time anyone looks. Say what the user can change.
    const std::string wallpaper = options_.wallpaper();
    const bool names_wallpaper = wallpaper.size() == 1 && wallpaper[0] >= '1' &&
                                 wallpaper[0] <= '0' + kPaletteCount;
    if (!names_wallpaper && !result_.tool_output.empty()) {
      result_.message = MakeError("build", w_ + kInstallationFile,
                                  Tr("\"{1}\" must be 1, 2, 3 or 4, the palette whose wallpaper "
                                     "becomes the phone's background; '{2}' names none",
                                     {setup_.wallpaper_field, wallpaper}))
                            .message;
      result_.output_apart = true;
    }
  }

  // Whether "Save SIS as..." names a file other than the work folder's own
  // installation file (naming that one is a plain Save SIS).
  bool SavesElsewhere() const {
    if (setup_.save_as.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path mine = fs::weakly_canonical(InstallationTarget(), ec);
    if (ec) return true;
    const fs::path theirs = fs::weakly_canonical(PathFromUtf8(setup_.save_as), ec);
    return ec || mine != theirs;
  }

  // Puts the checked package in the work folder under the save-as name, all
  // or nothing and flushed to disk: it is the user's file.
  bool SaveAs() {
    Bytes package;
    Error err;
    if (!ReadWholeFile(w_ + kInstallationFile, &package, &err) ||
        !WriteFileAtomic(setup_.save_as, package.data(), package.size(), &err, "save"))
      return Failed(ExportStep::kBuildPackage, err);
    return true;
  }

  // What is wrong with a package that was read whole: empty when nothing is.
  static std::string DamageIn(const SisContents& sis) {
    if (!sis.crc_ok) return Tr("its CRC does not match");
    if (!sis.uid_checksum_ok) return Tr("its UID checksum does not match");
    std::string why;
    for (const SisRecord& record : sis.records)
      if ((record.type == kRecFile || record.type == kRecLanguageFile) && record.blobs.empty())
        why = Tr("'{1}' has no data", {record.destination});
    return why;
  }

  // makesis's exit code is not taken on trust: the installation file is
  // read back, and one that is cut, fails its checks or lacks a file's data
  // fails step 10.
  bool CheckPackage() {
    const std::string path = w_ + kInstallationFile;
    Bytes file;
    Error err;
    if (!ReadWholeFile(path, &file, &err)) return Failed(ExportStep::kBuildPackage, err);
    SisContents sis;
    std::string why;
    if (ReadSis(file, &sis, &why)) why = DamageIn(sis);
    if (why.empty()) return true;
    return Failed(ExportStep::kBuildPackage,
                  MakeError("build", path,
                            Tr("{1} reported success but the file is damaged: {2}",
                               {ToolDisplayName("makesis.exe"), why}),
                            ErrorCode::kBadData));
  }

  // Step 11, whatever happened before. What it cannot do only warns: the
  // installation file, if made, is good.
  void CleanUp() {
    Progress(ExportStep::kCleanup, Tr("clean up with {1}", {kCleanupScriptFile}));
    Error err;
    if (!Cleanup(w_, runner_, &err, disk_)) result_.warnings.push_back(err.message);
    for (const char* name : kCleanupTargets) {
      const std::string path = w_ + name;
      // The manifest is hidden and system where it exists, and meant to stay.
      if (disk_.Stamp(path) && !IsHiddenOrSystemFile(path))
        result_.warnings.push_back(MakeError("delete", path, Tr("the clean-up left it behind")).message);
    }
  }

  Theme& theme_;
  const Options& options_;
  const ExportSetup& setup_;
  SystemRunner system_runner_;
  CommandRunner& runner_;
  ExportDisk& disk_;
  const std::string w_;  // the work folder, ending in a separator
  ExportResult result_;
};

}  // namespace

const char* ExportStepName(ExportStep step) {
  switch (step) {
    case ExportStep::kNone: return "none";
    // Translators: a step of Save SIS, as in: Save SIS failed at step 3 of
    // 11 (save the top pictures).
    case ExportStep::kSaveBanner: return Tr("save the banner");
    case ExportStep::kSizeCanvasForTops: return Tr("size the work canvas for the top pictures");
    case ExportStep::kSaveTops: return Tr("save the top pictures");
    case ExportStep::kSizeCanvasForWallpapers: return Tr("size the work canvas for the wallpapers");
    case ExportStep::kSaveWallpapers: return Tr("save the wallpapers");
    case ExportStep::kConvertIdlePictures: return Tr("convert the idle pictures");
    case ExportStep::kConvertWallpapers: return Tr("convert the wallpapers");
    case ExportStep::kWritePackageScript: return Tr("write the package script");
    case ExportStep::kWriteInstallNotes: return Tr("write the install notes");
    case ExportStep::kBuildPackage: return Tr("build the installation file");
    case ExportStep::kCleanup: return Tr("clean up");
  }
  return "unknown step";
}

bool ProvideCompanionFiles(const std::string& program_folder, const std::string& work_folder,
                           bool* copied, Error* err) {
  namespace fs = std::filesystem;
  if (copied) *copied = false;
  std::error_code ec;
  fs::create_directories(PathFromUtf8(work_folder), ec);
  if (ec) return Fail(err, "create", work_folder, ec.message(), ErrorCodeFromErrno(ec.value()));
  const std::string from = WithTrailingSeparator(program_folder);
  const std::string to = WithTrailingSeparator(work_folder);
  for (const char* name : kCompanionFiles) {
    if (fs::exists(PathFromUtf8(to + name), ec)) continue;
    // Not there (a dangling link counts as not there): a copy of ours is
    // made under the name, replacing such a link rather than creating
    // whatever it points to.
    Bytes data;
    if (!ReadWholeFile(from + name, &data, err) ||
        !WriteFileAtomic(to + name, data, err, "write", Durability::kFlushed, NameOwner::kProgram))
      return false;
    if (copied) *copied = true;
  }
  return true;
}

bool CheckProgramFiles(const std::string& program_folder, const std::string& work_folder,
                       Error* err) {
  namespace fs = std::filesystem;
  const std::string program = WithTrailingSeparator(program_folder);
  const std::string work = WithTrailingSeparator(work_folder);
  for (const char* name : kCompanionFiles) {
    std::error_code ec;
    if (!fs::is_regular_file(PathFromUtf8(work + name), ec) &&
        !fs::is_regular_file(PathFromUtf8(program + name), ec))
      return Fail(err, "find", program + name,
                  Tr("the package needs it, in the work folder or beside the program"),
                  ErrorCode::kNotFound);
  }
  // As the export's command lines name them.
  for (const char* tool : {"bmconv.exe", "makesis.exe"}) {
    if (FindProgram(tool, program, work).empty())
      return Fail(err, "find", program + ToolDisplayName(tool),
                  Tr("Save SIS runs it; it is looked for beside the program, in the work folder "
                     "and on the search path"),
                  ErrorCode::kNotFound);
  }
  return true;
}

ExportResult SaveSis(Theme& theme, const Options& options, const ExportSetup& setup) {
  return Pipeline(theme, options, setup).Run();
}

std::string WorkingNameOf(const std::string& file, const std::string& work_folder, bool stamp) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path where = fs::weakly_canonical(fs::absolute(PathFromUtf8(file), ec), ec);
  if (ec) return "";
  const fs::path folder = fs::weakly_canonical(PathFromUtf8(work_folder), ec);
  if (ec) return "";
  std::error_code differ;
  const bool same_folder = where.parent_path() == folder.lexically_normal() ||
                           fs::equivalent(where.parent_path(), folder, differ);
  if (!same_folder) return "";
  const std::string name = Utf8FromPath(where.filename());
  std::vector<std::string> ours(kCleanupTargets.begin(), kCleanupTargets.end());
  ours.insert(ours.end(), kCompanionFiles.begin(), kCompanionFiles.end());
  ours.push_back(kInstallationFile);
  ours.push_back(kWorkFolderLockFile);
  if (stamp) ours.push_back(kBannerStampFile);
  for (const std::string& own : ours)
    if (SameNameIgnoringCase(name, own) || IsAtomicSaveLeftover(name, own) ||
        IsSetAsideName(name, own))
      return own;
  return "";
}

bool CheckNotWorkingFile(const std::string& verb, const std::string& subject,
                         const std::string& file, const std::string& work_folder, bool stamp,
                         const std::string& allowed, Error* err) {
  const std::string own = WorkingNameOf(file, work_folder, stamp);
  if (own.empty() || own == allowed) return true;
  return Fail(err, verb, subject,
              Tr("it names '{1}' in the work folder, which Save SIS writes or removes; choose "
                 "another name",
                 {own}));
}

}  // namespace sz
