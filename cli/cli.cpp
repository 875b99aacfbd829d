#include "cli/cli.h"

#include <cerrno>
#include <filesystem>
#include <ostream>

#include "cli/cli_options.h"
#include "editor/commands.h"
#include "editor/theme_from_sis.h"
#include "export/export.h"
#include "export/text_files.h"
#include "pictures/bmp_write.h"
#include "raster/phone_colours.h"
#include "os/process.h"
#include "os/stop.h"
#include "os/set_aside.h"
#include "os/translate.h"
#include "os/utf8_path.h"

namespace sz {

namespace {

bool BadArgument(Error* err, const std::string& arg, const std::string& reason) {
  return Fail(err, "use", arg, reason);
}

// "1".."4" -> 1..4, anything else 0.
int PaletteNumber(const std::string& text) {
  // The length test comes first, so text[0] exists when it is read; "" and "12" both give 0. No
  // palette has the number 0, which lets callers take it as the sign of a bad one.
  return text.size() == 1 && text[0] >= '1' && text[0] <= '4' ? text[0] - '0' : 0;
}

// A path as the platform writes it: on Windows, which takes both '/' and
// '\', every '/' becomes '\', so a message naming the path, or a file
// joined to it, shows one kind; elsewhere unchanged.
std::string InPlatformSeparators(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).make_preferred());
}

}  // namespace

bool ParseCliArgs(const std::vector<std::string>& argv, CliArgs* args, Error* err) {
  std::string look_option;  // the first of --preview-colours and --preview-scale given
  for (std::size_t i = 0; i < argv.size(); ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_inline_value = false;
    if (arg.rfind("--", 0) == 0) {
      if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--palette", 0) != 0 &&
                                   arg.rfind("--place", 0) != 0) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        has_inline_value = true;
      }
    }
    auto take_value = [&](std::string* out) {
      if (has_inline_value) {
        *out = value;
        return true;
      }
      if (i + 1 >= argv.size()) return BadArgument(err, arg, Tr("a value must follow it"));
      *out = argv[++i];
      return true;
    };
    // A file or folder name: kept in the platform's separators.
    auto take_path = [&](std::string* out) {
      if (!take_value(out)) return false;
      *out = InPlatformSeparators(*out);
      return true;
    };

    if (arg == "--help" || arg == "-h") {
      args->help = true;
    } else if (arg == "--version") {
      args->version = true;
    } else if (arg == "--quiet" || arg == "-q") {
      args->quiet = true;
    } else if (arg == "--language") {
      if (!take_value(&args->language)) return false;
      if (!IsLanguageCode(args->language))
        return BadArgument(err, "--language " + args->language,
                           Tr("expected a language code such as de or pt_BR"));
    } else if (arg == "--lines") {
      if (!take_value(&args->options.lines_text)) return false;
      args->lines_given = true;
    } else if (arg == "--wallpaper") {
      if (!take_value(&args->options.wallpaper_text)) return false;
      args->wallpaper_given = true;
      // Refused here, before any picture is read or file written.
      if (!CheckWallpaperOption(args->options.wallpaper_text, arg, err)) return false;
    } else if (arg == "--from") {
      if (!take_path(&args->from)) return false;
      if (args->from.empty()) return BadArgument(err, arg, Tr("the file name is empty"));
    } else if (arg == "--work-folder") {
      if (!take_path(&args->work_folder)) return false;
      if (args->work_folder.empty()) return BadArgument(err, arg, Tr("the folder name is empty"));
    } else if (arg == "--output") {
      if (!take_path(&args->output)) return false;
      if (args->output.empty()) return BadArgument(err, arg, Tr("the file name is empty"));
    } else if (arg == "--preview") {
      if (!take_path(&args->preview)) return false;
      if (args->preview.empty()) return BadArgument(err, arg, Tr("the file name is empty"));
    } else if (arg == "--dither") {
      // "--dither=no" must not turn it on.
      if (has_inline_value) return BadArgument(err, argv[i], Tr("it takes no value"));
      args->options.dither_on = true;
    } else if (arg == "--preview-colours") {
      std::string colours;
      if (!take_value(&colours)) return false;
      if (colours != "phone" && colours != "picture")
        return BadArgument(err, "--preview-colours " + colours, Tr("expected phone or picture"));
      args->preview_phone_colours = colours == "phone";
      if (look_option.empty()) look_option = arg;
    } else if (arg == "--preview-scale") {
      std::string n;
      if (!take_value(&n)) return false;
      const bool digit = n.size() == 1 && n[0] >= '1' && n[0] <= '0' + kMaxPreviewScale;
      if (!digit)
        return BadArgument(err, "--preview-scale " + n,
                           Tr("the scale must be a whole number from 1 to {1}",
                              {std::to_string(kMaxPreviewScale)}));
      args->preview_scale = n[0] - '0';
      if (look_option.empty()) look_option = arg;
    } else if (arg == "--stamp") {
      std::string n;
      if (!take_value(&n)) return false;
      args->stamp = PaletteNumber(n);
      if (!args->stamp) return BadArgument(err, "--stamp " + n, Tr("the palette must be 1 to 4"));
    } else if (arg == "--palette" || arg.rfind("--palette=", 0) == 0) {
      std::string assignment;
      if (arg == "--palette") {
        if (!take_value(&assignment)) return false;
      } else {
        assignment = arg.substr(10);
      }
      auto eq = assignment.find('=');
      if (eq == std::string::npos)
        return BadArgument(err, "--palette " + assignment, Tr("expected N=FILE, for example 1=photo.jpg"));
      int p = PaletteNumber(assignment.substr(0, eq));
      if (!p) return BadArgument(err, "--palette " + assignment, Tr("the palette must be 1 to 4"));
      if (eq + 1 == assignment.size()) return BadArgument(err, "--palette " + assignment, Tr("the file name is empty"));
      // One picture a palette: a second would silently win over the first.
      if (!args->pictures[p - 1].empty())
        return BadArgument(err, "--palette " + assignment,
                           Tr("palette {1} already has '{2}'",
                              {std::to_string(p), args->pictures[p - 1]}));
      args->pictures[p - 1] = InPlatformSeparators(assignment.substr(eq + 1));
    } else if (arg == "--place" || arg.rfind("--place=", 0) == 0) {
      std::string assignment;
      if (arg == "--place") {
        if (!take_value(&assignment)) return false;
      } else {
        assignment = arg.substr(8);
      }
      const auto eq = assignment.find('=');
      if (eq == std::string::npos)
        return BadArgument(err, "--place " + assignment, Tr("expected N=MODE, for example 1=fill"));
      const int p = PaletteNumber(assignment.substr(0, eq));
      if (!p) return BadArgument(err, "--place " + assignment, Tr("the palette must be 1 to 4"));
      std::string reason;
      if (!ParsePlaceRequest(assignment.substr(eq + 1), &args->places[p - 1], &reason))
        return BadArgument(err, "--place " + assignment, reason);
    } else {
      return BadArgument(err, argv[i], Tr("unknown option (see --help)"));
    }
  }
  // How the preview looks means nothing without one: most likely --preview
  // was forgotten.
  if (!look_option.empty() && args->preview.empty())
    return BadArgument(err, look_option, Tr("there is no --preview to apply it to"));
  for (int p = 1; p <= kPaletteCount; ++p) {
    const PlaceRequest& place = args->places[p - 1];
    if (args->pictures[p - 1].empty() && !(place.named && place.mode == PlaceMode::kCorner))
      return BadArgument(err, "--place " + std::to_string(p), Tr("no --palette picture to place on palette {1}", {std::to_string(p)}));
  }
  return true;
}

namespace {


// The four drawn screens side by side, in the phone's colours or as drawn,
// each pixel a `scale` x `scale` block (never smoothed: the preview shows
// single pixels).
Image ComposePreview(Theme& theme, bool phone_colours, int scale) {
  // Scale 1 gives 704 x 220 pixels, scale 2 gives 1408 x 440.
  Image out = Image::Make(kScreenWidth * kPaletteCount * scale, kScreenHeight * scale);
  for (int p = 1; p <= kPaletteCount; ++p) {
    Image screen = theme.screen(p).drawn();
    if (phone_colours) ToPhoneColours(screen, &screen);
    for (int y = 0; y < kScreenHeight; ++y) {
      // Points at this palette's strip in the block's first output row: palette 3 at scale 2
      // starts at column 2 * 176 * 2 = 704.
      Colour* to = out.Row(y * scale) + (p - 1) * kScreenWidth * scale;
      const Colour* from = screen.Row(y);
      // Widens one source row into the block's first output row; the loop below copies that
      // finished row to the scale - 1 rows under it, and does nothing at scale 1.
      for (int x = 0; x < kScreenWidth; ++x) std::fill_n(to + x * scale, scale, from[x]);
      for (int k = 1; k < scale; ++k)
        std::copy_n(to, kScreenWidth * scale, out.Row(y * scale + k) + (p - 1) * kScreenWidth * scale);
    }
  }
  return out;
}

}  // namespace

int RunCli(const CliArgs& args, const std::string& program_folder, std::ostream& out,
           std::ostream& log) {
  if (args.help) {
    out << CliUsage(Tr);
    return kCliOk;
  }
  if (args.version) {
    out << "skinwright-cli (Skinwright Zorb v3.14)\n";
    return kCliOk;
  }
  auto progress = [&](const std::string& line) {
    if (!args.quiet) log << line << '\n';
  };

  Error err;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Without --work-folder the work happens beside the program where it is
  // portable, as in the window; elsewhere (an installed program) in the
  // user's own folder, as the window does.
  std::string work_folder = args.work_folder;
  if (work_folder.empty() && !WorksInProgramFolder(program_folder)) {
    work_folder = UserWorkFolder();
    progress(Tr("Working in '{1}': the program's folder '{2}' is not portable (no 'portable' "
                "file there, or it cannot be written)",
                {work_folder, program_folder}));
  }
  const std::string absolute_work_folder =
      work_folder.empty() ? program_folder
                          : Utf8FromPath(fs::absolute(PathFromUtf8(work_folder), ec));
  // What the arguments name is checked before anything is read or written.
  if (!args.work_folder.empty() && fs::exists(PathFromUtf8(absolute_work_folder), ec) &&
      !fs::is_directory(PathFromUtf8(absolute_work_folder), ec)) {
    log << MakeError("use", args.work_folder, Tr("it is not a folder")).message << '\n';
    return kCliBadArguments;
  }
  // A file of ours named by an option would be lost: told before any work.
  // --output may name the work folder's own installation file (a plain
  // save).
  const auto names_working_file = [&](const char* option, const std::string& file,
                                      const char* allowed) {
    if (file.empty()) return false;
    Error refused;
    if (CheckNotWorkingFile("use", std::string(option) + " " + file, file, absolute_work_folder,
                            args.stamp != 0, allowed, &refused))
      return false;
    log << refused.message << '\n';
    return true;
  };
  if (names_working_file("--preview", args.preview, "") ||
      names_working_file("--output", args.output, kInstallationFile))
    return kCliBadArguments;
  std::unique_ptr<Theme> theme = Theme::Load(program_folder, &err);
  if (!theme) {
    log << err.message << '\n';
    return kCliCannotStart;
  }
  theme->work_folder = work_folder.empty() ? program_folder
                                           : WithTrailingSeparator(absolute_work_folder);
  // The program's own files are checked before any work, so a broken
  // installation is told as such and not as a failed export step.
  if (!CheckProgramFiles(program_folder, theme->work_folder, &err)) {
    log << err.message << '\n';
    return kCliCannotStart;
  }

  // The theme to start from replaces the samples before any --palette
  // picture goes on top; like a picture, it is read before anything is written.
  TextOptions options = args.options;
  if (!args.from.empty()) {
    progress(Tr("Opening the theme '{1}'", {args.from}));
    SisTheme read;
    if (!ReadSisThemeFile(args.from, &read, &err)) {
      log << err.message << '\n';
      return kCliUnreadablePicture;
    }
    if (!args.lines_given) options.lines_text = read.lines_text();
    if (!args.wallpaper_given) options.wallpaper_text = read.wallpaper_text();
    ApplySisTheme(*theme, read);
  }
  // Every picture is read before anything is written.
  for (int p = 1; p <= kPaletteCount; ++p) {
    const std::string& path = args.pictures[p - 1];
    if (path.empty()) continue;
    // The palette's name as the window's tab shows it.
    progress(Tr("Importing '{1}' into palette {2} ({3})",
                {path, std::to_string(p), Tr(kPaletteCaptions[p - 1])}));
    if (!ImportPicture(*theme, p, path, options, &err)) {
      log << err.message << '\n';
      return kCliUnreadablePicture;
    }
    const PlaceRequest& place = args.places[p - 1];
    if (place.named && place.mode == PlaceMode::kCorner) continue;  // as imported
    const PlacedPicture& placed = theme->placed(p);
    if (!PlacePicture(*theme, p, Resolve(place, placed.width(), placed.height()), options, &err)) {
      log << err.message << '\n';
      return kCliUnreadablePicture;
    }
  }
  // A work folder of the user's own is made when missing (with its parents)
  // and gets the companion files it lacks.
  if (!work_folder.empty() &&
      !ProvideCompanionFiles(program_folder, theme->work_folder, nullptr, &err)) {
    log << err.message << '\n';
    return kCliExportFailed;
  }
  if (args.stamp) {
    progress(Tr("Stamping the banner on palette {1}", {std::to_string(args.stamp)}));
    if (!StampBanner(*theme, args.stamp, &err)) {
      log << err.message << '\n';
      return kCliExportFailed;
    }
  }
  if (!args.preview.empty()) {
    progress(Tr("Saving the preview '{1}'", {args.preview}));
    const fs::path preview_folder = fs::absolute(PathFromUtf8(args.preview), ec).parent_path();
    if (!fs::is_directory(preview_folder, ec)) {
      // A missing file reads the same wherever it is met.
      FailErrno(&err, "save", args.preview, ENOENT);
      log << err.message << '\n';
      return kCliExportFailed;
    }
    if (!SaveBmp24(args.preview,
                   ComposePreview(*theme, args.preview_phone_colours, args.preview_scale), &err)) {
      log << err.message << '\n';
      return kCliExportFailed;
    }
  }

  ExportSetup setup;
  setup.program_folder = program_folder;
  setup.progress = progress;
  setup.wallpaper_field = "--wallpaper";
  if (!args.output.empty())
    setup.save_as = Utf8FromPath(fs::absolute(PathFromUtf8(args.output), ec));
  ExportResult result;
  {
    // During the export a stop signal ends it cleanly (converters stopped,
    // working files removed, folder released) instead of killing us midway.
    StopSignals catching;
    result = SaveSis(*theme, options, setup);
  }
  if (!result.ok) log << result.message << '\n';
  if (!result.ok && result.output_apart) log << result.tool_output;
  for (const std::string& warning : result.warnings) log << warning << '\n';
  // As the shell reports a program a signal ended: 128 + its number.
  if (result.stopped && StopSignal() != 0) return kCliStoppedBase + StopSignal();
  if (!result.ok) return kCliExportFailed;
  out << result.sis_path << '\n';
  return kCliOk;
}

int CliMain(const std::vector<std::string>& argv, const std::string& program_folder,
            std::ostream& out, std::ostream& log) {
  // No arguments at all is someone finding out what the program does, not a
  // request to replace skinwright.sis with the samples: the work needs an
  // option.
  if (argv.empty()) {
    log << CliUsage(Tr);
    return kCliBadArguments;
  }
  // --language holds for what is said about the arguments too, so it is
  // set before they are parsed (the last one given wins).
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string code = argv[i].rfind("--language=", 0) == 0 ? argv[i].substr(11)
                             : argv[i] == "--language" && i + 1 < argv.size() ? argv[i + 1]
                                                                            : "";
    if (IsLanguageCode(code)) SetLanguage(code);
  }
  CliArgs args;
  Error err;
  if (!ParseCliArgs(argv, &args, &err)) {
    log << err.message << '\n';
    return kCliBadArguments;
  }
  return RunCli(args, program_folder, out, log);
}

}  // namespace sz
