#include "app/form_logic.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "editor/commands.h"
#include "editor/open_file.h"
#include "export/settings.h"
#include "export/text_files.h"
#include "os/file_util.h"
#include "os/manifest.h"
#include "pictures/picture_file.h"
#include "os/process.h"
#include "os/settings.h"
#include "os/stop.h"
#include "os/translate.h"
#include "pictures/surface.h"
#include "os/utf8_path.h"
#include "raster/phone_colours.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

// Kept in English; Form1Controls and FitFonts take them through Tr. The
// buttons and labels are narrow: FitFonts shrinks a text that does not fit.
// Translators: a button: opens a picture (or a saved theme) into the selected palette.
const char* const kCommand1Caption = ToTranslate("Import Bitmap for current palette");
// Translators: a button that makes the installation file; "Save SIS" is kept in every language.
const char* const kCommand2Caption = ToTranslate("Save SIS");
// Translators: the caption of the box with the makers' name.
const char* const kFrame1Caption = ToTranslate("Created by:");
// Translators: a narrow label before a box holding 1 to 4: the palette whose
// wallpaper the phone installs.
const char* const kLabel1Text = ToTranslate("Install wallpaper:");
// Translators: a narrow label before a box holding Y or N: whether the
// screens get lines around their picture.
const char* const kLabel3Text = ToTranslate("Lines around:");
// Translators: the wallpaper option's name in messages: Label1's text
// without its colon.
const char* const kWallpaperField = ToTranslate("Install wallpaper");
// Translators: the caption of a hidden button that stamps the banner on the selected screen.
const char* const kTestCaption = ToTranslate("test");

}  // namespace

// Translators: the window's title, the program's name and version.
const char* const kForm1Caption = ToTranslate("Skinwright Zorb v3.14");
const char* const kVersion = SZ_VERSION;
const char* const kAboutTitle = ToTranslate("About Skinwright Zorb");

Message AboutMessage(const std::string& work_folder) {
  Message about;
  // Names, addresses and the version stay as they are in every language.
  about.text = std::string("Skinwright Zorb ") + kVersion + "\n" + kMakersName + " / " +
               kMakersTeamName + "\n" + kMakersEmail + "\n" + kMakersWebAddress + "\n\n" +
               Tr("Work folder: {1}", {work_folder}) + "\n\n" +
               Tr("The terms for copying and distributing Skinwright Zorb have not been chosen "
                  "yet; ask {1}.",
                  {kMakersName}) +
               "\n\n" +
               Tr("The companion files stowfix.dat and unstow.dat that come with the program "
                  "are stand-ins that do nothing on the phone: put your own phone-side helpers in "
                  "the work folder before you install a theme for real.");
  about.open_folder = work_folder;
  return about;
}
// Translators: the title of the program's message boxes: its name.
const char* const kMessageTitle = ToTranslate("Skinwright Zorb");

int FormView::ShowAbout(const AboutBox& about) {
  ShowMessage(about.message);
  return about.chosen;
}

std::string LanguageName(const std::string& code) {
  // Each in itself, as a speaker looks for it in a list.
  static const std::pair<const char*, const char*> kNames[] = {
      {"cs", "Čeština"},   {"de", "Deutsch"},  {"en", "English"},    {"es", "Español"},
      {"fi", "Suomi"},     {"fr", "Français"}, {"it", "Italiano"},   {"nl", "Nederlands"},
      {"pl", "Polski"},    {"pt", "Português"}, {"pt_BR", "Português (Brasil)"},
      {"ru", "Русский"},   {"sv", "Svenska"},  {"uk", "Українська"},
  };
  for (const auto& [known, name] : kNames)
    if (code == known) return name;
  return code;
}

std::vector<LanguageChoice> LanguageChoices(const std::string& program_folder) {
  const std::vector<std::string> codes = CatalogueLanguages(program_folder);
  // Translators: the first entry of the About box's list of languages.
  std::vector<LanguageChoice> choices = {{"", Tr("The desktop's language")},
                                         {"en", LanguageName("en")}};
  for (const std::string& code : codes) choices.push_back({code, LanguageName(code)});
  return choices;
}
const std::array<const char*, 7> kFocusOrder = {"TabStrip1", "pWindow", "Command1", "Command2",
                                                "wallpaper", "Lines",   "test"};

std::string Credits() {
  // The address goes without "http://www." to fit the narrow label.
  std::string_view address = kMakersWebAddress;
  for (std::string_view prefix : {"http://", "https://", "www."})
    if (address.starts_with(prefix)) address.remove_prefix(prefix.size());
  return std::string(kMakersName) + "\n" + std::string(address);
}

// Any failure gives an empty image and drops the error text, so a missing or unreadable picture
// doesn't keep the window from opening. A fresh Image is returned then, not one the decoder may
// have partly filled.
Image AssetPicture(const std::string& path) {
  Error err;
  auto file = PictureFile::Open(path, &err);
  Image image;
  if (!file || !file->DecodeAll(kSurfaceBackground, &image, &err)) return Image();
  return image;
}

const char* const kIconName = "skinwright-zorb";

std::vector<std::string> IconFiles(const std::string& asset_folder) {
  // Each size's folder holds the drawing at that size; a size is found by
  // its folder's name, so the build alone says which sizes there are.
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  const fs::path icons = PathFromUtf8(asset_folder) / "icons";
  for (fs::directory_iterator it(icons, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string size = Utf8FromPath(it->path().filename());
    const std::size_t x = size.find('x');
    if (x == std::string::npos || x == 0 || size.substr(x + 1) != size.substr(0, x) ||
        size.find_first_not_of("0123456789x") != std::string::npos)
      continue;
    const fs::path file = it->path() / "apps" / (std::string(kIconName) + ".png");
    std::error_code ignored;
    if (fs::is_regular_file(file, ignored))
      found.emplace_back(std::stoi(size.substr(0, x)), Utf8FromPath(file));
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> files;
  for (auto& [size, file] : found) files.push_back(std::move(file));
  return files;
}

std::vector<Control> Form1Controls(Theme& theme, const std::string& asset_folder) {
  std::vector<Control> controls;
  auto add = [&](ControlKind kind, const char* name, Place place) -> Control& {
    Control& control = controls.emplace_back();
    control.kind = kind;
    control.name = name;
    control.place = place;
    return control;
  };
  auto add_surface = [&](Surface& surface) { add(ControlKind::kSurface, "pWindow", kSurfaces).surface = &surface; };
  auto add_label = [&](const char* name, Place place, const char* text) {
    Control& label = add(ControlKind::kLabel, name, place);
    label.text = text;
    label.align = TextAlign::kRightMiddle;
  };
  auto add_button = [&](const char* name, Place place, const char* caption, Command command) {
    Control& button = add(ControlKind::kButton, name, place);
    button.text = caption;
    button.wrap = true;
    button.command = command;
    button.takes_focus = true;
  };
  auto add_combo = [&](const char* name, Place place, std::vector<std::string> items) {
    Control& combo = add(ControlKind::kCombo, name, place);
    combo.text = items.front();
    combo.items = std::move(items);
    combo.takes_focus = true;
  };

  add_label("Label1", kLabel1, Tr(kLabel1Text));
  add_label("Label3", kLabel3, Tr(kLabel3Text));
  // Behind the tab strip, never seen: canvas, banner, overlay, bars 4..1.
  add_surface(theme.work_canvas());
  add_surface(theme.banner());
  add_surface(theme.lines_overlay());
  for (int p = kPaletteCount; p >= 1; --p) add_surface(theme.soft_key_bar(p));

  add(ControlKind::kFrame, "Frame1", kFrame1).text = Tr(kFrame1Caption);
  Control& credits_text = add(ControlKind::kLabel, "Label2", kLabel2);
  credits_text.in_frame = true;
  credits_text.text = Credits();
  credits_text.wrap = true;
  Control& credits = add(ControlKind::kPicture, "Picture1", kPicture1);
  credits.in_frame = true;
  credits.picture = AssetPicture(asset_folder + kCreditsFile);

  add_button("Command1", kCommand1, Tr(kCommand1Caption), Command::kCommand1Click);
  add_button("Command2", kCommand2, Tr(kCommand2Caption), Command::kCommand2Click);
  Control& tabs = add(ControlKind::kTabStrip, "TabStrip1", kTabStrip1);
  for (const char* caption : kPaletteCaptions) tabs.items.emplace_back(Tr(caption));
  tabs.command = Command::kTabStrip1Click;
  tabs.takes_focus = true;
  // The palette screens, palette 1 frontmost; each takes the focus (the
  // selected one is in the Tab key's order).
  for (int p = kPaletteCount; p >= 1; --p) {
    add_surface(theme.screen(p));
    controls.back().takes_focus = true;
  }

  add_combo("wallpaper", kWallpaperBox, {"1", "2", "3", "4"});
  Control& test = add(ControlKind::kButton, "test", kTest);
  test.text = Tr(kTestCaption);
  test.command = Command::kTestClick;
  test.takes_focus = true;
  add_combo("Lines", kLinesBox, {"Y", "N"});
  return controls;
}

FontFit FormFonts::Of(const std::string& name) const {
  for (const auto& [control, font] : shrunk)
    if (control == name) return font;
  return window;
}

FormFonts FitFonts(double start_points, int dpi, TextMeasure& measure) {
  struct Fit {
    const char* control;
    std::string text;
    PixelSize box;
    bool wrap;
  };
  auto px = [dpi](int pixels) { return ScalePixels(pixels, dpi); };
  auto size_of = [dpi](Place place) {
    const PixelRect r = Pixels(place, dpi);
    return PixelSize{r.width, r.height};
  };
  const PixelSize bevel{px(8), px(4)};  // a button's caption stays inside its bevel
  const PixelSize command1 = size_of(kCommand1), command2 = size_of(kCommand2);
  const Fit fits[] = {
      {"Label1", Tr(kLabel1Text), size_of(kLabel1), false},
      {"Label3", Tr(kLabel3Text), size_of(kLabel3), false},
      {"Command1", Tr(kCommand1Caption),
       {command1.width - bevel.width, command1.height - bevel.height}, true},
      {"Command2", Tr(kCommand2Caption),
       {command2.width - bevel.width, command2.height - bevel.height}, true},
      {"Frame1", Tr(kFrame1Caption), {size_of(kFrame1).width - px(16), px(20)}, false},
      // The credits picture covers the label's lowest rows.
      {"Label2", Credits(),
       {size_of(kLabel2).width, Pixels(kPicture1, dpi).top - Pixels(kLabel2, dpi).top},
       true},
  };
  auto fits_box = [&](const Fit& fit, const FontFit& font) {
    const PixelSize needed = measure.Needed(font, fit.text, fit.wrap ? fit.box.width : 0);
    return needed.width <= fit.box.width && needed.height <= fit.box.height;
  };
  // The four tabs side by side, each its caption plus its margins, inside
  // the strip's border.
  auto tabs_fit = [&](const FontFit& font) {
    int tabs = 0;
    for (const char* caption : kPaletteCaptions)
      tabs += measure.Advance(font, Tr(caption)) + px(kTabMargins);
    return tabs <= size_of(kTabStrip1).width - px(4);
  };
  FormFonts fonts;
  fonts.window = {start_points > 0 ? start_points : 9, 100};
  auto fit_one = [&](const char* control, const std::function<bool(const FontFit&)>& fits) {
    if (fits(fonts.window)) return;
    for (double size = fonts.window.points; size >= kFontFloor.points; size -= 0.5)
      for (int stretch : {100, 87, kFontFloor.stretch}) {
        const FontFit font{size, stretch};
        if (fits(font)) {
          fonts.shrunk.emplace_back(control, font);
          return;
        }
      }
    fonts.shrunk.emplace_back(control, kFontFloor);
    fonts.overflowing.push_back(control);
  };
  for (const Fit& fit : fits)
    fit_one(fit.control, [&](const FontFit& font) { return fits_box(fit, font); });
  fit_one("TabStrip1", tabs_fit);
  return fonts;
}

FormLogic::FormLogic(std::unique_ptr<Theme> theme, FormView& view, Seams seams)
    : theme_(std::move(theme)),
      view_(view),
      seams_(std::move(seams)),
      options_(view),
      history_(ThemeState{}) {
  if (!seams_.save_sis) seams_.save_sis = SaveSis;
  if (!seams_.clock)
    seams_.clock = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  const Settings settings = Settings::Read(seams_.settings_path);
  phone_colours_ = settings.Flag(kPhoneColoursSetting, true);
  dither_ = options_.dither_ = settings.Flag(kSmoothGradientsSetting, false);
  // The Open dialog starts where a file was last opened from, while that
  // folder is there; else in the user's pictures, never among the
  // program's own files.
  open_folder_ = settings.Value(kOpenFolderSetting);
  std::error_code ec;
  if (open_folder_.empty() || !std::filesystem::is_directory(PathFromUtf8(open_folder_), ec))
    open_folder_ = seams_.pictures_folder;
  language_ = settings.Value(kLanguageSetting);
  save_folder_ = settings.Value(kSaveFolderSetting);
  if (save_folder_.empty() || !std::filesystem::is_directory(PathFromUtf8(save_folder_), ec))
    save_folder_ = theme_->work_folder;
  // The history starts from the screens as they are and the combo boxes'
  // starting texts (the view may not have made its controls yet).
  ThemeState start;
  for (int p = 1; p <= kPaletteCount; ++p) start.screens[p - 1] = KeptScreen(*theme_, p);
  start.dither = dither_;
  history_ = History(std::move(start));
}

void FormLogic::Run(Command command) {
  switch (command) {
    case Command::kNone:
      break;
    case Command::kTabStrip1Click:
      TabStrip1Click();
      break;
    case Command::kCommand1Click:
      Command1Click();
      break;
    case Command::kCommand2Click:
      Command2Click();
      break;
    case Command::kTestClick:
      TestClick();
      break;
  }
}

// Turns the strip's index, counted from 0, into a palette number, counted from 1: index 2 gives
// palette 3. No selection (-1) or an index past the last tab gives palette 1, so callers can use
// the result unchecked.
int FormLogic::SelectedPalette() const {
  const int index = view_.SelectedTabIndex();
  return index >= 0 && index < kPaletteCount ? index + 1 : 1;
}

void FormLogic::TabStrip1Click() { theme_->screen(SelectedPalette()).BringToFront(); }

void FormLogic::Command1Click() {
  // CMDialogBMP: its file name starts empty every time; it opens in the
  // folder last chosen from, with the entry that lists every kind of file
  // the program reads chosen.
  const OpenDialogRequest request{
      // Translators: the title of the Open dialog: the kinds of picture it opens.
      Tr("BMP, JPG, GIF"),
      // Translators: the Open dialog's file types.
      {{Tr("Images"), "*.bmp;*.jpg;*.gif"},
       {Tr("All pictures and themes"), "*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.sis"}},
      open_folder_,
      1};
  const std::string path = view_.AskFileToOpen(request);
  if (path.empty()) return;
  open_folder_ = Utf8FromPath(PathFromUtf8(path).parent_path());
  RememberText(kOpenFolderSetting, open_folder_);
  ImportFile(path);
}

void FormLogic::ImportFile(const std::string& path) {
  if (path.empty()) return;
  // A theme replaces every screen: asked first when that loses changes.
  const auto may_replace_screens = [&] {
    return !history_.Unsaved() ||
           view_.AskYesNo(Tr("Open the theme '{1}'?\n\nIt replaces all four screens; the changes "
                             "made to them are lost.",
                             {path}));
  };
  OpenedFile opened;
  Error err;
  const int palette = SelectedPalette();
  if (!OpenFileIntoTheme(*theme_, palette, path, options_, may_replace_screens, &opened, &err)) {
    view_.ShowMessage({true, err.message, {}});
    return;
  }
  if (opened.kind == OpenedKind::kPicture) {
    ThemeState next = Observed();
    next.screens[palette - 1] = PictureScreen(*theme_, palette);
    Record(std::move(next));
    return;
  }
  if (opened.kind != OpenedKind::kTheme) return;
  setting_texts_ = true;
  view_.SetOptionTexts(opened.lines_text, opened.wallpaper_text);
  setting_texts_ = false;
  // With the theme's options, as the boxes now show them.
  ThemeState next = Observed();
  for (int p = 1; p <= kPaletteCount; ++p) next.screens[p - 1] = KeptScreen(*theme_, p);
  Record(std::move(next));
  // What it shows is that file's: closing loses nothing.
  history_.MarkSaved();
}

ThemeState FormLogic::Observed() {
  ThemeState state = history_.current();
  for (int p = 1; p <= kPaletteCount; ++p) {
    const PlacedPicture& placed = theme_->placed(p);
    const ScreenSource& source = state.screens[p - 1];
    if (!placed.empty() && (source.picture != placed.file() || source.placement != placed.placement()))
      state.screens[p - 1] = PictureScreen(*theme_, p);
  }
  state.lines_text = options_.lines();
  state.wallpaper_text = options_.wallpaper();
  state.dither = dither_;
  return state;
}

void FormLogic::Record(ThemeState next, const std::string& burst) {
  const ThemeState& now = history_.current();
  bool same = next.lines_text == now.lines_text && next.wallpaper_text == now.wallpaper_text &&
              next.dither == now.dither;
  for (int p = 0; same && p < kPaletteCount; ++p) same = next.screens[p].SameAs(now.screens[p]);
  if (same) return;
  // Steps of one kind in quick succession are one step; any other step, or
  // a pause, ends the burst.
  std::string name;
  if (!burst.empty()) {
    const double at = seams_.clock();
    if (burst != burst_kind_ || at - burst_at_ > kBurstSeconds) ++burst_serial_;
    burst_at_ = at;
    name = burst + " " + std::to_string(burst_serial_);
  }
  burst_kind_ = burst;
  history_.Record(std::move(next), name);
}

void FormLogic::Undo() {
  if (saving_ || !history_.CanUndo()) return;
  ScreenRelease();
  const ThemeState from = history_.current();
  if (!GoTo(from, history_.Undo())) history_.Redo();
  burst_kind_.clear();
}

void FormLogic::Redo() {
  if (saving_ || !history_.CanRedo()) return;
  ScreenRelease();
  const ThemeState from = history_.current();
  if (!GoTo(from, history_.Redo())) history_.Undo();
  burst_kind_.clear();
}

bool FormLogic::GoTo(const ThemeState& from, const ThemeState& to) {
  Error err;
  if (!ApplyState(*theme_, from, to, &err)) {
    // The screens made before the one that failed go back.
    Error ignored;
    ApplyState(*theme_, to, from, &ignored);
    view_.ShowMessage({true, err.message, {}});
    return false;
  }
  setting_texts_ = true;
  view_.SetOptionTexts(to.lines_text, to.wallpaper_text);
  setting_texts_ = false;
  if (to.dither != dither_) {
    dither_ = options_.dither_ = to.dither;
    Remember(kSmoothGradientsSetting, dither_);
  }
  return true;
}

void FormLogic::RemakePictures(const ThemeState& to) {
  const TextOptions options = to.options();
  std::string failures;
  for (int p = 1; p <= kPaletteCount; ++p) {
    const ScreenSource& source = to.screens[p - 1];
    if (!source.picture) continue;
    Error err;
    if (!MakeScreen(*theme_, p, source, options, &err))
      failures += (failures.empty() ? "" : "\n") + err.message;
  }
  if (!failures.empty()) view_.ShowMessage({true, failures, {}, {}});
}

void FormLogic::OptionsEdited() {
  if (setting_texts_) return;
  ThemeState next = Observed();
  if (LinesOn(next.options()) != LinesOn(history_.current().options())) RemakePictures(next);
  const bool lines = next.lines_text != history_.current().lines_text;
  Record(std::move(next), lines ? "lines" : "wallpaper");
}

void FormLogic::Command2Click() { Save(""); }

void FormLogic::SaveSisAs() {
  if (saving_) return;
  const SaveDialogRequest request{
      // Translators: the Save dialog's title and its file type.
      Tr("Save SIS as"), {Tr("Installation files"), "*.sis"}, save_folder_, kInstallationFile};
  std::string path = view_.AskFileToSave(request);
  if (path.empty()) return;
  std::filesystem::path chosen = PathFromUtf8(path);
  // Whatever the dialog did, a name without an ending gets the package's.
  if (!chosen.has_extension()) {
    chosen += ".sis";
    path = Utf8FromPath(chosen);
  }
  save_folder_ = Utf8FromPath(chosen.parent_path());
  RememberText(kSaveFolderSetting, save_folder_);
  // One of the export's own files would be lost, or lose the package.
  Error refused;
  if (!CheckNotWorkingFile("save", path, path, theme_->work_folder, true, kInstallationFile,
                           &refused)) {
    view_.ShowMessage({true, refused.message, {}});
    return;
  }
  Save(path);
}

bool FormLogic::Save(const std::string& save_as) {
  // A wallpaper text that could add lines to the package script is refused
  // before the export writes anything.
  Error err;
  if (!CheckWallpaperOption(options_.wallpaper(), Tr(kWallpaperField), &err)) {
    view_.ShowMessage({true, err.message, {}});
    return false;
  }
  // The export blocks the window while the converters run. A stop signal
  // or the window's closing (WindowClosing) ends it cleanly.
  view_.SetBusy(true);
  ExportResult result;
  {
    StopSignals catching;
    saving_ = true;
    ExportSetup setup = seams_.export_setup;
    setup.save_as = save_as;
    setup.wallpaper_field = Tr(kWallpaperField);
    result = seams_.save_sis(*theme_, options_, setup);
    saving_ = false;
  }
  view_.SetBusy(false);
  if (result.stopped) {
    // Cleaned up: a signal now ends the program as it would have at once;
    // a closed window has nobody to tell.
    EndByStopSignal();
    return false;
  }

  // Leftovers the clean-up could not remove don't spoil the result, but the
  // user should know about them.
  std::string warnings;
  for (const std::string& warning : result.warnings) warnings += "\n" + warning;
  if (result.ok) {
    history_.MarkSaved();
    // The folder is offered too: it may not be where the user looks first.
    const std::string folder = Utf8FromPath(PathFromUtf8(result.sis_path).parent_path());
    view_.ShowMessage({false,
                       Tr("Saved the theme as '{1}', in the folder '{2}'.", {result.sis_path, folder}) +
                           warnings,
                       {},
                       folder});
    return true;
  }
  // No step failed when the export could not start (another one holds the
  // work folder): the message alone says why.
  if (result.failed_step == ExportStep::kNone) {
    view_.ShowMessage({true, result.message + warnings, result.tool_output});
    return false;
  }
  view_.ShowMessage({true,
                     // Translators: {3} names the step, as in "save the banner".
                     Tr("Save SIS failed at step {1} of {2} ({3}).",
                        {std::to_string(static_cast<int>(result.failed_step)),
                         std::to_string(kExportStepCount), ExportStepName(result.failed_step)}) +
                         "\n\n" + result.message + warnings,
                     result.tool_output});
  return false;
}

bool FormLogic::MayClose() {
  if (saving_ || !history_.Unsaved()) return true;
  switch (view_.AskSaveBeforeClose(Tr(kCloseQuestion))) {
    case CloseAnswer::kSave:
      return Save("");
    case CloseAnswer::kDontSave:
      return true;
    case CloseAnswer::kCancel:
      break;
  }
  return false;
}

// Does nothing outside a save. During one it only asks for the stop; the export then returns to
// Command2Click, which sees result.stopped and shows no message.
void FormLogic::WindowClosing() {
  if (saving_) RequestStop();
}

void FormLogic::TestClick() {
  Error err;
  const int palette = SelectedPalette();
  const bool stamped = StampBanner(*theme_, palette, &err);
  // The banner is on the screen even when its picture could not be saved.
  ThemeState next = Observed();
  next.screens[palette - 1].stamped = true;
  Record(std::move(next));
  if (!stamped) view_.ShowMessage({true, err.message, {}});
}

// Translators: the screen's tooltip. Keep its line breaks; the key names as
// your language's keyboards label them (German "Umschalt", "Strg").
const char* const kScreenTooltip = ToTranslate(
    "Drag the picture, or use the arrow keys (with Shift: ten pixels), to move it;\n"
    "the wheel, or + and -, zooms; Ctrl+0 shows it at actual size;\n"
    "right-click, Shift+F10 or the Menu key for fill, fit, centre and more.");
// Translators: asked when the window closes with unsaved changes. The
// first paragraph is the question; "Save SIS" is the button's name.
const char* const kCloseQuestion = ToTranslate(
    "Save the theme before closing?\n\nIts changes have not been saved with Save SIS.");
// Translators: the close question's buttons.
const char* const kCloseSaveCaption = ToTranslate("Save SIS");
const char* const kCloseDontSaveCaption = ToTranslate("Don't save");
const char* const kCloseCancelCaption = ToTranslate("Cancel");
// Translators: the screen's menu: where the picture goes.
const std::array<PlaceMenuEntry, 4> kPlaceMenu = {{{ToTranslate("Actual size (top-left)"), PlaceMode::kCorner},
                                                   {ToTranslate("Fill the screen"), PlaceMode::kFill},
                                                   {ToTranslate("Fit the whole picture"), PlaceMode::kFit},
                                                   {ToTranslate("Centre"), PlaceMode::kCentre}}};

std::string MenuText(const PlaceMenuEntry& entry) { return Tr(entry.caption); }

std::string MenuText(const ViewMenuEntry& entry) {
  return std::string(Tr(entry.caption)) + '\t' + Tr(entry.shortcut);
}

// Translators: the screen's menu, each entry with its shortcut key as
// your language's keyboards label it (German "Strg+Z", "Strg+Umschalt+S").
const std::array<ViewMenuEntry, 7> kViewMenu = {{
    {ToTranslate("Undo"), ViewAction::kUndo, false, true, FormKey::kCtrlZ, ToTranslate("Ctrl+Z")},
    {ToTranslate("Redo"), ViewAction::kRedo, false, false, FormKey::kCtrlY, ToTranslate("Ctrl+Y")},
    {ToTranslate("Phone colours"), ViewAction::kPhoneColours, true, true, FormKey::kCtrlL,
     ToTranslate("Ctrl+L")},
    {ToTranslate("Smooth gradients"), ViewAction::kSmoothGradients, true, false, FormKey::kCtrlG,
     ToTranslate("Ctrl+G")},
    {ToTranslate("Phone view"), ViewAction::kPhoneView, false, false, FormKey::kCtrlP,
     ToTranslate("Ctrl+P")},
    {ToTranslate("Save SIS as..."), ViewAction::kSaveSisAs, false, true, FormKey::kCtrlShiftS,
     ToTranslate("Ctrl+Shift+S")},
    {ToTranslate("About Skinwright Zorb"), ViewAction::kAbout, false, true, FormKey::kF1,
     ToTranslate("F1")},
}};
const char* const kPhoneColoursSetting = "phone-colours";
const char* const kSmoothGradientsSetting = "smooth-gradients";
const char* const kOpenFolderSetting = "open-folder";
const char* const kSaveFolderSetting = "save-folder";
const char* const kLanguageSetting = "language";

// Changes only how the screens look in the window. The surfaces keep their own pixels and Shown
// converts them for display, so a refresh is enough and the export is not affected.
void FormLogic::SetPhoneColours(bool on) {
  if (on == phone_colours_) return;
  phone_colours_ = on;
  for (int p = 1; p <= kPaletteCount; ++p) theme_->screen(p).Refresh();
  Remember(kPhoneColoursSetting, on);
}

void FormLogic::SetDither(bool on) {
  if (on == dither_) return;
  dither_ = on;
  options_.dither_ = on;
  // Every imported picture composed again where it lies.
  ThemeState next = Observed();
  RemakePictures(next);
  Record(std::move(next));
  Remember(kSmoothGradientsSetting, on);
}

void FormLogic::FolderNotOpened(const std::string& folder) {
  view_.ShowMessage({true,
                     MakeError("open the folder", folder,
                               Tr("no file manager is set up to show it. Copy the path from this "
                                  "message to open it yourself"))
                         .message,
                     {},
                     {}});
}

void FormLogic::Remember(const char* key, bool on) { RememberText(key, on ? "on" : "off"); }

void FormLogic::RememberText(const char* key, const std::string& value) {
  // A value the file's lines cannot hold is not kept.
  if (seams_.settings_path.empty() || value.find_first_of("\r\n") != std::string::npos) return;
  // Read again first: another run of the program may have saved a choice
  // of its own since.
  Settings settings = Settings::Read(seams_.settings_path);
  if (value.empty())
    settings.Remove(key);
  else
    settings.Set(key, value);
  Error err;
  if (settings.Write(seams_.settings_path, &err) || told_settings_failure_) return;
  told_settings_failure_ = true;
  view_.ShowMessage(
      {true, err.message + "\n\n" + Tr("The window's choices hold until it is closed."), {}, {}});
}

void FormLogic::ShowAbout() {
  AboutBox about;
  about.message = AboutMessage(theme_->work_folder);
  about.languages = LanguageChoices(seams_.language_folder.empty() ? ThisProgramFolder()
                                                                   : seams_.language_folder);
  for (std::size_t i = 0; i < about.languages.size(); ++i)
    if (about.languages[i].code == language_) about.chosen = static_cast<int>(i);
  const int chosen = view_.ShowAbout(about);
  if (chosen < 0 || chosen >= static_cast<int>(about.languages.size()) || chosen == about.chosen)
    return;
  const LanguageChoice& choice = about.languages[static_cast<std::size_t>(chosen)];
  language_ = choice.code;
  RememberText(kLanguageSetting, language_);
  // Told in the language the window shows now, which stays until then.
  view_.ShowMessage(
      {false,
       choice.code.empty()
           ? Tr("Skinwright Zorb will show the desktop's language the next time it starts.")
           : Tr("Skinwright Zorb will show {1} the next time it starts.", {choice.name}),
       {},
       {}});
}

void FormLogic::RunViewAction(ViewAction action) {
  switch (action) {
    case ViewAction::kUndo:
      Undo();
      break;
    case ViewAction::kRedo:
      Redo();
      break;
    case ViewAction::kSaveSisAs:
      SaveSisAs();
      break;
    case ViewAction::kAbout:
      ShowAbout();
      break;
    case ViewAction::kPhoneColours:
      SetPhoneColours(!phone_colours_);
      break;
    case ViewAction::kSmoothGradients:
      SetDither(!dither_);
      break;
    case ViewAction::kPhoneView:
      ShowPhoneView();
      break;
  }
}

bool FormLogic::ViewActionChecked(ViewAction action) const {
  switch (action) {
    case ViewAction::kPhoneColours:
      return phone_colours_;
    case ViewAction::kSmoothGradients:
      return dither_;
    default:
      return false;
  }
}

bool FormLogic::ViewActionEnabled(ViewAction action) const {
  switch (action) {
    case ViewAction::kUndo:
      return CanUndo();
    case ViewAction::kRedo:
      return CanRedo();
    default:
      return true;
  }
}

bool FormLogic::Shortcut(FormKey key, bool repeat) {
  // Undo, redo and the tabs go on while their key is held.
  const auto select_tab = [this](int step) {
    view_.SelectTab((SelectedPalette() - 1 + step + kPaletteCount) % kPaletteCount);
    TabStrip1Click();
  };
  switch (key) {
    case FormKey::kCtrlShiftZ:
      Redo();
      return true;
    case FormKey::kCtrlTab:
      select_tab(1);
      return true;
    case FormKey::kCtrlShiftTab:
      select_tab(-1);
      return true;
    case FormKey::kCtrlO:
      if (!repeat) Command1Click();
      return true;
    case FormKey::kCtrlS:
      if (!repeat) Command2Click();
      return true;
    case FormKey::kCtrlQ:
      if (!repeat) view_.CloseWindow();
      return true;
    default:
      break;
  }
  for (const ViewMenuEntry& entry : kViewMenu)
    if (entry.key == key) {
      const bool again = entry.action == ViewAction::kUndo || entry.action == ViewAction::kRedo;
      if (!repeat || again) RunViewAction(entry.action);
      return true;
    }
  return false;
}

// Only the palette screens are converted; other surfaces come back as drawn. The surface is
// recognised by its address. A converted result lives in a buffer kept for each palette, and the
// next call for the same screen overwrites it.
const Image& FormLogic::Shown(const Surface& surface) {
  if (!phone_colours_) return surface.drawn();
  for (int p = 1; p <= kPaletteCount; ++p) {
    if (&theme_->screen(p) != &surface) continue;
    const Image& drawn = surface.drawn();
    Image& shown = shown_[p - 1];
    // The buffer is made anew only when size or format differ, so repeated painting doesn't
    // allocate each time.
    if (shown.width != drawn.width || shown.height != drawn.height || shown.format != drawn.format)
      shown = Image::Make(drawn.width, drawn.height, kWhite, drawn.format);
    ToPhoneColours(drawn, &shown);
    return shown;
  }
  return surface.drawn();
}

bool FormLogic::ScreenPlaceable() { return !theme_->placed(SelectedPalette()).empty(); }

// Turns a window position into a pixel of the phone screen by taking off the screen area's corner
// and frame, then undoing the dpi scale. The result may lie outside the screen, which a drag
// needs.
PixelPoint FormLogic::ScreenPixel(int x, int y, int dpi) {
  const PixelRect screen = Pixels(kSurfaces, dpi);
  // The frame takes at least one pixel, even where scaling would round it to 0.
  const int edge = std::max(1, ScalePixels(1, dpi));
  // Rounded down on both sides of the frame: a drag past the left edge keeps
  // counting -1, -2, ... rather than pausing at 0.
  auto drawn = [dpi](int pixels) {
    const int scaled = pixels * kBaseDpi;
    // C++ division rounds towards zero, so negative values are rounded away from it by hand. At
    // twice the base dpi, offsets 0 and 1 give 0, -1 and -2 give -1, and -3 gives -2.
    return scaled >= 0 ? scaled / dpi : -((-scaled + dpi - 1) / dpi);
  };
  return {drawn(x - screen.left - edge), drawn(y - screen.top - edge)};
}

bool FormLogic::Place(const Placement& placement) {
  Error err;
  if (PlacePicture(*theme_, SelectedPalette(), placement, options_, &err)) return true;
  // Ends the drag before the message shows; otherwise each further mouse move would try the
  // placement again and raise another message.
  dragging_ = false;
  view_.ShowMessage({true, err.message, {}});
  return false;
}

void FormLogic::PlaceStep(const Placement& placement, const std::string& burst) {
  if (Place(placement)) RecordPlaced(burst);
}

void FormLogic::RecordPlaced(const std::string& burst) {
  const int palette = SelectedPalette();
  // The placement composed the screen afresh: a banner stamped on it is gone.
  ThemeState next = Observed();
  next.screens[palette - 1] = PictureScreen(*theme_, palette);
  Record(std::move(next), burst.empty() ? "" : burst + " " + std::to_string(palette));
}

void FormLogic::ScreenPress(int x, int y, int dpi) {
  // The screen's view, its frame included, is the screen area.
  if (!Pixels(kSurfaces, dpi).Contains(x, y)) return;
  ScreenPressAt(ScreenPixel(x, y, dpi));
}

// Takes a position already in screen pixels. Without an imported picture on the selected palette
// no drag starts, and later moves are ignored.
void FormLogic::ScreenPressAt(PixelPoint at) {
  if (!ScreenPlaceable()) return;
  dragging_ = true;
  drag_x_ = at.x;
  drag_y_ = at.y;
  drag_from_ = theme_->placed(SelectedPalette()).placement();
}

// Unlike the press, a move isn't checked against the screen area, so a drag goes on when the mouse
// leaves it.
void FormLogic::ScreenDrag(int x, int y, int dpi) {
  ScreenDragTo(ScreenPixel(x, y, dpi));
}

// After a press at (10, 10), a move to (15, 8) shifts the starting placement by (5, -2), and a
// move on to (16, 8) shifts that same start by (6, -2).
void FormLogic::ScreenDragTo(PixelPoint at) {
  if (!dragging_) return;
  // Measured from where the drag started, so rounding never accumulates.
  Place(Moved(drag_from_, at.x - drag_x_, at.y - drag_y_));
}

void FormLogic::ScreenRelease() {
  if (!dragging_) return;
  dragging_ = false;
  // One whole drag is one step.
  if (!theme_->placed(SelectedPalette()).empty()) RecordPlaced("");
}

void FormLogic::ScreenWheelAt(PixelPoint at, int delta) { Zoom(at, delta); }

void FormLogic::Zoom(PixelPoint at, int delta) {
  if (!ScreenPlaceable() || delta == 0) return;
  const PlacedPicture& placed = theme_->placed(SelectedPalette());
  const Placement to = Zoomed(placed.placement(), std::pow(kZoomStep, delta / 120.0), at.x, at.y,
                              placed.width(), placed.height());
  // A drag goes on from the zoomed placement, and ends as one step; a
  // burst of turns is one step of its own.
  if (dragging_) {
    if (Place(to)) drag_from_ = Moved(to, drag_x_ - at.x, drag_y_ - at.y);
    return;
  }
  PlaceStep(to, "zoom");
}

bool FormLogic::ScreenKey(FormKey key) {
  struct Arrow {
    FormKey key;
    int dx, dy;
  };
  static constexpr Arrow kArrows[] = {
      {FormKey::kLeft, -1, 0},       {FormKey::kRight, 1, 0},       {FormKey::kUp, 0, -1},
      {FormKey::kDown, 0, 1},        {FormKey::kShiftLeft, -10, 0}, {FormKey::kShiftRight, 10, 0},
      {FormKey::kShiftUp, 0, -10},   {FormKey::kShiftDown, 0, 10},
  };
  const PixelPoint centre{kScreenWidth / 2, kScreenHeight / 2};
  switch (key) {
    case FormKey::kPlus:
    case FormKey::kEquals:
    case FormKey::kMinus:
      Zoom(centre, key == FormKey::kMinus ? -120 : 120);
      return true;
    case FormKey::kCtrl0:
      if (ScreenPlaceable() && !dragging_) {
        const PlacedPicture& placed = theme_->placed(SelectedPalette());
        PlaceStep(Zoomed(placed.placement(), 1 / placed.placement().scale, centre.x, centre.y,
                         placed.width(), placed.height()),
                  "");
      }
      return true;
    case FormKey::kMenu:
      view_.ShowScreenMenu();
      return true;
    default:
      break;
  }
  for (const Arrow& arrow : kArrows)
    if (arrow.key == key) {
      // On a sample the arrows are the tab strip's.
      if (!ScreenPlaceable()) return false;
      if (!dragging_)
        PlaceStep(Moved(theme_->placed(SelectedPalette()).placement(), arrow.dx, arrow.dy), "move");
      return true;
    }
  return false;
}

const char* FormLogic::Wheel(int x, int y, int dpi, int delta) {
  if (Pixels(kSurfaces, dpi).Contains(x, y)) {
    Zoom(ScreenPixel(x, y, dpi), delta);
    return nullptr;
  }
  struct Combo {
    const char* name;
    ::sz::Place place;
  };
  for (const Combo& combo : {Combo{"wallpaper", kWallpaperBox}, Combo{"Lines", kLinesBox}})
    if (Pixels(combo.place, dpi).Contains(x, y)) return combo.name;
  return nullptr;
}

void FormLogic::ScreenMenu(PlaceMode mode) {
  if (!ScreenPlaceable()) return;
  const PlacedPicture& placed = theme_->placed(SelectedPalette());
  PlaceStep(PlacementFor(mode, placed.width(), placed.height(), placed.placement().scale), "");
}

std::string FormLogic::DroppedFile(int x, int y, int dpi, const std::vector<std::string>& items) {
  // Only the screen area takes a picture, and only one at a time.
  if (!Pixels(kSurfaces, dpi).Contains(x, y) || items.size() != 1) return {};
  return items.front();
}

// A drop that DroppedFile refuses yields an empty path, which ImportFile ignores without a
// message.
void FormLogic::Drop(int x, int y, int dpi, const std::vector<std::string>& items) {
  ImportFile(DroppedFile(x, y, dpi, items));
}

StartPlaces StartUp(const std::string& program_folder, const std::string& user_folder) {
  // The manifest step first: the instance it may start inherits the current
  // folder, where a file named relative to it on the command line lies.
  EnsureVisualStylesManifest();
  // A folder we cannot enter leaves the current folder as it was; the asset
  // folder names the program folder either way.
  std::error_code ignored;
  fs::current_path(PathFromUtf8(program_folder), ignored);
  StartPlaces places;
  places.asset_folder = program_folder + static_cast<char>(fs::path::preferred_separator);
  places.work_folder = places.asset_folder;
  if (WorksInProgramFolder(places.asset_folder)) return places;

  const std::string user = WithTrailingSeparator(user_folder.empty() ? UserWorkFolder() : user_folder);
  Error err;
  bool first_time = false;
  if (!ProvideCompanionFiles(places.asset_folder, user, &first_time, &err)) {
    places.notice = {true, Tr("Skinwright Zorb works in a folder of your own, not in its program "
                              "folder '{1}', and couldn't set that folder up, so Save SIS will "
                              "fail.",
                              {places.asset_folder}) +
                               "\n\n" + err.message};
    return places;
  }
  places.work_folder = user;
  // Told as information: nothing went wrong, the user learns where to look.
  if (first_time)
    places.notice = {false, Tr("Skinwright Zorb keeps your work in '{1}': Save SIS puts the "
                               "installation file there. (It works in its own folder '{2}' only "
                               "when a file named 'portable' lies there.)",
                               {user, places.asset_folder})};
  return places;
}

std::unique_ptr<Theme> LoadStartTheme(const std::string& asset_folder,
                                      const std::string& work_folder, Message* failure) {
  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(asset_folder, &err);
  if (!theme) {
    // Most often the program was started from inside the zip, or copied
    // alone: its own files are not beside it.
    std::string text = err.message;
    if (err.code == ErrorCode::kNotFound)
      text += "\n\n" + Tr("Skinwright Zorb needs the files that come with it in its own folder "
                          "'{1}'. Extract the whole folder from the zip (or install the program "
                          "again) and start it from there.",
                          {asset_folder});
    *failure = {true, text, {}};
    return nullptr;
  }
  theme->work_folder = work_folder;
  return theme;
}

ProgramOptions ParseProgramOptions(const std::vector<std::string>& args) {
  ProgramOptions options;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    if (!only_files && arg == "--") {
      only_files = true;
      continue;
    }
    if (!only_files && (arg == "--language" || arg.starts_with("--language="))) {
      std::string shown = arg;
      if (arg == "--language") {
        if (i + 1 < args.size()) {
          value = args[++i];
          shown += " " + value;
        }
      } else {
        value = arg.substr(std::strlen("--language="));
      }
      if (!IsLanguageCode(value) && options.bad.empty()) options.bad = shown;
      options.language = value;
      continue;
    }
    if (options.file.empty()) options.file = arg;
  }
  if (!options.bad.empty()) options.language.clear();
  return options;
}

std::string BadOptionMessage(const std::string& bad) {
  return Tr("Skinwright Zorb can't start with '{1}': a language code such as de or pt_BR must "
            "follow --language.",
            {bad});
}

std::string StartLanguage(const std::string& option, const std::string& remembered,
                          const std::vector<LanguageChoice>& available) {
  if (IsLanguageCode(option)) return option;
  for (const LanguageChoice& choice : available)
    if (!remembered.empty() && choice.code == remembered) return remembered;
  return "";
}

std::string SetStartLanguage(const std::vector<std::string>& args,
                             const std::string& settings_path, const std::string& program_folder) {
  // The codes alone: no text is made before the language is set.
  const std::string option = ParseProgramOptions(args).language;
  std::vector<LanguageChoice> available = {{"en", ""}};
  for (const std::string& code : CatalogueLanguages(program_folder)) available.push_back({code, ""});
  const std::string code =
      StartLanguage(option, Settings::Read(settings_path).Value(kLanguageSetting), available);
  SetLanguage(code);
  return code;
}

std::string FileToOpen(const std::vector<std::string>& args, const std::string& current_folder) {
  const std::string file = ParseProgramOptions(args).file;
  if (file.empty()) return std::string();
  const fs::path named = PathFromUtf8(file);
  if (named.is_absolute()) return file;
  return Utf8FromPath(PathFromUtf8(current_folder) / named);
}

int RunProgram(ProgramHost& host, const std::string& program_folder,
               const std::vector<std::string>& args, const std::string& user_folder) {
  const ProgramOptions options = ParseProgramOptions(args);
  if (!options.bad.empty()) {
    host.ShowStartFailure({true, BadOptionMessage(options.bad), {}, {}});
    return 2;
  }
  // Before StartUp, which enters the program folder.
  std::error_code ignored;
  const std::string file = FileToOpen(args, Utf8FromPath(fs::current_path(ignored)));
  return RunProgram(host, StartUp(program_folder, user_folder), file);
}

int RunProgram(ProgramHost& host, const StartPlaces& places, const std::string& file_to_open) {
  Message failure;
  std::unique_ptr<Theme> theme = LoadStartTheme(places.asset_folder, places.work_folder, &failure);
  if (!theme) {
    host.ShowStartFailure(failure);
    return 1;
  }
  host.ShowWindow(std::move(theme), places.asset_folder);
  // Over the window, so the user sees what it is about.
  if (!places.notice.text.empty()) host.ShowNotice(places.notice);
  if (!file_to_open.empty()) host.OpenFile(file_to_open);
  return host.RunUntilClosed();
}

// Translators: printed when the window has no display. "SkinwrightZorb" is
// the program's file name; DISPLAY and WAYLAND_DISPLAY are variables' names.
const char* const kNoDisplayMessage = ToTranslate(
    "SkinwrightZorb: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
    "skinwright-cli makes themes without one (skinwright-cli --help)");

// A platform chosen on the command line or in QT_QPA_PLATFORM is enough, because Qt has platforms
// that need no display. A variable that is set but empty counts as unset.
bool HasDisplay(const std::vector<std::string>& args,
                const std::function<std::string(const char*)>& env) {
  for (const std::string& arg : args)
    if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=")) return true;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (!env(name).empty()) return true;
  return false;
}

}  // namespace sz
