// What the window Form1 decides, apart from any toolkit: the layout of every
// control, the captions and texts, what each click, drop, key and turn of
// the wheel does (and where: window pixels are mapped to screen pixels
// here), what the user is told, and the start-up sequence. A window (Qt on
// Linux, Win32 on Windows) builds its controls from Form1Controls(),
// implements FormView, and turns each event into one call of FormLogic; each
// main implements ProgramHost and calls RunProgram. The windows show; this
// decides.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/history.h"
#include "editor/placement.h"
#include "editor/theme.h"
#include "export/export.h"
#include "raster/image.h"

namespace sz {

// --- Layout -----------------------------------------------------------------

// A control's place in twips of the client area (or of Frame1 for the
// controls inside it), as the layout was drawn. 1440 twips make one inch, so
// 15 make one pixel at 96 dots per inch.
struct Place {
  int left, top, width, height;
};
struct PixelRect {
  int left, top, width, height;
  bool Contains(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};
struct PixelSize {
  int width, height;
};
struct PixelPoint {
  int x, y;
};

constexpr int kBaseDpi = 96;
constexpr int kTwipsPerInch = 1440;

// Twips to pixels at `dpi`, rounded down (exact at 96 for every place here).
constexpr int TwipsToPixels(int twips, int dpi = kBaseDpi) { return twips * dpi / kTwipsPerInch; }
// A length in 96-dpi pixels at `dpi`, rounded down.
constexpr int ScalePixels(int pixels, int dpi) { return pixels * dpi / kBaseDpi; }
constexpr PixelRect Pixels(Place p, int dpi = kBaseDpi) {
  return {TwipsToPixels(p.left, dpi), TwipsToPixels(p.top, dpi), TwipsToPixels(p.width, dpi),
          TwipsToPixels(p.height, dpi)};
}

constexpr int kClientWidth = 4875, kClientHeight = 4185;  // 325 x 279 pixels
constexpr Place kTabStrip1{120, 120, 2895, 3975};
// Every picture surface has its top-left corner here; each takes its size
// from its surface.
constexpr Place kSurfaces{240, 600, 2670, 3330};
constexpr Place kCommand1{3120, 120, 1695, 495};
constexpr Place kCommand2{3120, 600, 1695, 495};
constexpr Place kFrame1{3240, 1200, 1455, 2055};
constexpr Place kPicture1{120, 720, 1215, 1215};  // inside Frame1
constexpr Place kLabel2{120, 240, 1215, 615};     // inside Frame1
constexpr Place kLabel1{3000, 3390, 1215, 255};
constexpr Place kWallpaper{4320, 3360, 495, 315};
constexpr Place kLabel3{3000, 3750, 1215, 255};
constexpr Place kLines{4320, 3720, 495, 315};
// The combo boxes as both windows place them: as drawn, widened leftwards up
// to their labels' right edge, into a gap that holds nothing. At the drawn
// 33 pixels the platform's drop-down button left room for one character.
constexpr Place WidenedTo(Place box, Place label) {
  const int left = label.left + label.width;
  return {left, box.top, box.left + box.width - left, box.height};
}
constexpr Place kWallpaperBox = WidenedTo(kWallpaper, kLabel1);
constexpr Place kLinesBox = WidenedTo(kLines, kLabel3);
// Just below the client area: never seen, still reached with the Tab key.
constexpr Place kTest{3240, 4200, 1575, 375};

// Room beside a tab's caption, both sides together, in 96-dpi pixels.
constexpr int kTabMargins = 12;

// The texts of this file's constants are in English, for the tests and the
// windows alike: a window shows Tr(text). What the logic hands out itself
// (Form1Controls' texts, the dialogs' requests, messages and questions,
// MenuText) is in the user's language already.
extern const char* const kForm1Caption;  // "Skinwright Zorb v3.14"
extern const char* const kMessageTitle;  // the title of every message box

// One entry of a file dialog's type list.
struct FileFilter {
  const char* description;  // "Images"
  const char* patterns;     // "*.bmp;*.jpg;*.gif"
};

// The Open dialog of Command1 (CMDialogBMP): its title and its filter
// entries, the first one chosen. It starts with an empty file name.
struct OpenDialogRequest {
  const char* title;  // "BMP, JPG, GIF"
  // The dialog's own entry, then every kind of file the program opens.
  FileFilter filters[2];
  std::string start_folder;  // the folder last chosen from; empty: the current one
  int selected_filter = 1;   // the entry of `filters` chosen when it opens
};

// The Save dialog of "Save SIS as...": its title, its one filter entry, the
// folder it opens in and the file name it offers. The dialog asks before
// it replaces a file, and adds ".sis" to a name typed without an ending.
struct SaveDialogRequest {
  const char* title;  // "Save SIS as"
  FileFilter filter;  // "Installation files", "*.sis"
  std::string start_folder;  // the folder last saved to; empty: the current one
  std::string file_name;     // "skinwright.sis"
};

// The answer to the question asked when the window is closed with changes
// that no Save SIS has written.
enum class CloseAnswer { kSave, kDontSave, kCancel };

enum class ControlKind {
  kLabel,     // text painted on its parent
  kSurface,   // one of pWindow: a picture surface with its flat frame
  kFrame,     // a group box with a caption
  kPicture,   // a fixed picture (the credits)
  kButton,    // a push button; its caption wraps onto more lines when it must
  kTabStrip,  // tabs over an empty framed panel
  kCombo,     // an editable combo box; the text stays as typed
};

enum class TextAlign { kLeftTop, kRightMiddle };

// What a control's click (or, for the tab strip, a change of tab) runs.
enum class Command { kNone, kTabStrip1Click, kCommand1Click, kCommand2Click, kTestClick };

struct Control {
  ControlKind kind;
  const char* name;
  // For surfaces only the top-left counts: the size is the surface's outer size.
  Place place;
  bool in_frame = false;  // a child of Frame1, placed in its coordinates
  std::string text;       // caption, label text, the combo's starting text
  std::vector<std::string> items;  // the tabs, or the combo's list
  TextAlign align = TextAlign::kLeftTop;
  bool wrap = false;
  Surface* surface = nullptr;  // kSurface
  Image picture;               // kPicture (empty when the asset can't be read)
  Command command = Command::kNone;
  bool takes_focus = false;
};

// The window's controls, bottom of the stacking order first: each lies above
// those before it, and Frame1's children follow it. So palette 1's screen
// shows at start, the asset surfaces lie behind the tab strip, and the labels
// are under everything. `asset_folder` ends in a separator.
std::vector<Control> Form1Controls(Theme& theme, const std::string& asset_folder);

// Where the Tab key takes the focus, in order; the hidden test button last.
// "pWindow" is the selected palette's screen, which takes the keys that
// move and zoom its picture (FormLogic::ScreenKey).
extern const std::array<const char*, 7> kFocusOrder;

// The makers' name and web address shown by Label2, on two lines.
std::string Credits();

// An asset picture (the credits) in full; empty when it can't be read (the
// window goes without it).
Image AssetPicture(const std::string& path);

// The window's icon is the menu entry's: packaging/make_icons.py's drawing,
// which the build writes into the program folder as
// icons/<size>x<size>/apps/skinwright-zorb.png and the Debian package installs
// in the hicolor icon theme under kIconName.
extern const char* const kIconName;  // "skinwright-zorb"
// The icon files in `asset_folder` (ending in a separator), smallest first;
// empty when there are none (an installed program: the window then takes
// kIconName from the icon theme).
std::vector<std::string> IconFiles(const std::string& asset_folder);

// --- The font -------------------------------------------------------------

// A font of the window's face: its size and its width in percent of the
// face's normal width (100, 87 semi-condensed, 75 condensed).
struct FontFit {
  double points;
  int stretch;
};

// Measures text in the window's face as the window will draw it, in pixels.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // The box `text` needs: on one line, or wrapped at word boundaries to
  // `wrap_width` when that is positive.
  virtual PixelSize Needed(const FontFit& font, const std::string& text, int wrap_width) = 0;
  // How far one line of `text` advances.
  virtual int Advance(const FontFit& font, const std::string& text) = 0;
};

// The fonts of the window's texts. Every text starts in the dialogs' font
// (the desktop's message font, `start_points` at full width), so the window
// reads as its message boxes do. The layout was drawn for a small 8-point
// face and desktop faces are often wider: a text that does not fit its box
// at `dpi` (labels on one line, button captions wrapped inside the bevel, the
// frame's caption, the credits above the credits picture, the four tabs side
// by side) shrinks alone, trying a condensed cut at each size before a
// smaller size, never below kFontFloor: a text that does not fit even there
// gets the floor and is listed in `overflowing`, for the window's tests to
// name.
struct FormFonts {
  FontFit window;  // the dialogs' font: the combo boxes and every text that fits
  // The font of the control named `name` (a Control's name).
  FontFit Of(const std::string& name) const;
  // The controls whose text needed a narrower or smaller cut, by name.
  std::vector<std::pair<std::string, FontFit>> shrunk;
  // The controls whose text overflows its box even at kFontFloor, by name.
  std::vector<std::string> overflowing;
};
// The smallest and narrowest cut FitFonts gives a text: still legible, about
// 9 pixels high at 96 dpi.
constexpr FontFit kFontFloor{6.5, 75};
FormFonts FitFonts(double start_points, int dpi, TextMeasure& measure);

// --- Behaviour -------------------------------------------------------------

struct Message {
  bool failure = false;
  std::string text;
  // A tool's own output, which may run to a megabyte; may be empty. Shown
  // apart from the text, never appended to it: the text already quotes its
  // start, and a box holding all of it would outgrow the screen. Each view
  // shows it scrollable, on demand or in a dialog of its own.
  std::string details;
  // A folder the message offers to open in the desktop's file manager (the
  // installation file's); empty: no offer. A view that fails to open it
  // calls FormLogic::FolderNotOpened.
  std::string open_folder;
};

// One language the window can show: its code as SetLanguage and the
// settings take it ("" for the desktop's), and its name, each language
// named in itself ("Deutsch"), the desktop's entry in the current one.
struct LanguageChoice {
  std::string code;
  std::string name;
};
// The languages on offer: the desktop's first, then English, then each
// language whose catalogue lies in `program_folder` (ending in a
// separator) under locale/<code>/LC_MESSAGES/, by code.
std::vector<LanguageChoice> LanguageChoices(const std::string& program_folder);
// A language's name in itself ("Deutsch", "Русский"); the code for a
// language the program knows no name of.
std::string LanguageName(const std::string& code);

// The About box: the version, the makers as the install notes name them,
// the work folder (the folder it offers to open), the licence, and the
// warning that the companion files are stand-ins. The makers, their
// addresses and the version are never translated.
Message AboutMessage(const std::string& work_folder);
extern const char* const kAboutTitle;  // "About Skinwright Zorb", shown through Tr
struct AboutBox {
  Message message;  // AboutMessage
  std::vector<LanguageChoice> languages;
  int chosen = 0;  // the remembered choice's index in `languages`
};

// What the logic needs of a window.
class FormView {
 public:
  virtual ~FormView() = default;
  // Shows the Open dialog; the chosen file, or empty when the user cancelled
  // or named no file.
  virtual std::string AskFileToOpen(const OpenDialogRequest& request) = 0;
  virtual void ShowMessage(const Message& message) = 0;
  // The busy cursor, on before a long command and off after it. Turning it
  // on must show it at once: the command blocks the window.
  virtual void SetBusy(bool busy) = 0;
  // The tab strip's selection as the toolkit reports it: the selected tab's
  // index from 0, or -1 when no tab is selected. FormLogic::SelectedPalette
  // turns it into a palette.
  virtual int SelectedTabIndex() const = 0;
  // The two combo boxes' text as it stands, as typed.
  virtual std::string LinesText() const = 0;
  virtual std::string WallpaperText() const = 0;
  // Asks a question that takes yes or no; true for yes. Both windows
  // answer it; a view without questions (a quiet test view) says no, so
  // nothing is replaced unasked.
  virtual bool AskYesNo(const std::string& /*question*/) { return false; }
  // Puts text into the two combo boxes, as if typed.
  virtual void SetOptionTexts(const std::string& /*lines*/, const std::string& /*wallpaper*/) {}
  // Opens the phone view (or brings it to the front when it is open).
  virtual void ShowPhoneView() {}
  // Shows the Save dialog; the chosen file, or empty when the user
  // cancelled. A quiet view chooses nothing.
  virtual std::string AskFileToSave(const SaveDialogRequest& /*request*/) { return {}; }
  // Asks the close question (kCloseQuestion) with the buttons "Save SIS",
  // "Don't save" and "Cancel", in the toolkit's own question box. A quiet
  // view cancels, so nothing is lost unasked.
  virtual CloseAnswer AskSaveBeforeClose(const std::string& /*question*/) {
    return CloseAnswer::kCancel;
  }
  // Selects tab `index` (from 0) as a click on it would; the logic brings
  // its screen to the front itself.
  virtual void SelectTab(int /*index*/) {}
  // Opens the screen's context menu from the keyboard, at the centre of the
  // selected screen, with the focus in the menu.
  virtual void ShowScreenMenu() {}
  // Closes the window as its close box would (the close question
  // included: FormLogic::MayClose).
  virtual void CloseWindow() {}
  // Shows the About box (its message titled Tr(kAboutTitle), with a
  // button that opens its folder) with the choice of language: the entries
  // of `about.languages` by name, `about.chosen` selected. Returns the index
  // the user left selected when closing the box (`about.chosen` when they
  // changed nothing). By default a plain message, choosing nothing.
  virtual int ShowAbout(const AboutBox& about);
};

// The program's version, "3.14".
extern const char* const kVersion;
// Screens are refreshed and brought to the front through their surfaces'
// listener (Surface::Refresh, Surface::BringToFront): the core draws and
// announces, and the window listens to every surface it shows.

// --- Placing the picture on a screen ------------------------------------

// What the screen's tooltip says: the mouse and the keys.
extern const char* const kScreenTooltip;
// The question asked when the window is closed with unsaved changes, and
// its three buttons' captions.
extern const char* const kCloseQuestion;
extern const char* const kCloseSaveCaption;      // "Save SIS"
extern const char* const kCloseDontSaveCaption;  // "Don't save"
extern const char* const kCloseCancelCaption;    // "Cancel"
// The screen's context menu, in order.
struct PlaceMenuEntry {
  const char* caption;
  PlaceMode mode;
};
extern const std::array<PlaceMenuEntry, 4> kPlaceMenu;
// An entry's text as the menu shows it, in the user's language.
std::string MenuText(const PlaceMenuEntry& entry);
// One wheel notch (120 eighths of a degree) or one + / - key press zooms by this.
constexpr double kZoomStep = 1.25;

// A key pressed in the window, named apart from any toolkit: each window
// maps its own key codes to these, by the key's label. The plus and minus
// keys of the main keyboard and of the number pad alike; kEquals is the
// unshifted plus key on many layouts. kCtrlG and the like: the letter (or
// digit) with Ctrl held and neither Alt nor Shift (so AltGr, which is
// Ctrl+Alt on Windows, never counts); kCtrlShiftS and the like: with Ctrl
// and Shift and no Alt. The arrows without any of Ctrl, Alt and Shift, and
// kShiftLeft and the like with Shift alone. kMenu: the Menu key, or
// Shift+F10. kCtrlTab: Ctrl+Tab or Ctrl+Page Down; kCtrlShiftTab:
// Ctrl+Shift+Tab or Ctrl+Page Up.
enum class FormKey {
  kOther,
  kPlus,
  kMinus,
  kEquals,
  kCtrlG,
  kCtrlL,
  kCtrlP,
  kCtrlO,
  kCtrlS,
  kCtrlShiftS,
  kCtrlZ,
  kCtrlY,
  kCtrlShiftZ,
  kCtrlQ,
  kCtrl0,
  kCtrlTab,
  kCtrlShiftTab,
  kLeft,
  kRight,
  kUp,
  kDown,
  kShiftLeft,
  kShiftRight,
  kShiftUp,
  kShiftDown,
  kMenu,
  kF1,
};

// What the screen's context menu offers after its place entries: undo and
// redo, two display choices (checked while on) and the phone view, "Save
// SIS as...", and About, each group after a separator.
enum class ViewAction {
  kUndo,
  kRedo,
  kPhoneColours,
  kSmoothGradients,
  kPhoneView,
  kSaveSisAs,
  kAbout,
};
struct ViewMenuEntry {
  const char* caption;  // "Phone colours"
  ViewAction action;
  bool checkable;
  bool separator_before;  // a separator goes above it
  // Its shortcut, which works wherever the focus is in the window
  // (FormLogic::Shortcut), and that key as the menu shows it beside the
  // caption. None of them is a key the window's controls use: Ctrl+K, for
  // one, deletes to the end of a line in a text box on Linux.
  FormKey key;
  const char* shortcut;  // "Ctrl+L"
};
extern const std::array<ViewMenuEntry, 7> kViewMenu;
// An entry's text as the menu shows it, in the user's language: its caption,
// a tab, and its shortcut as that language labels the keys ("Strg+Z").
std::string MenuText(const ViewMenuEntry& entry);
// The keys of the per-user settings (os/settings.h) the window keeps: "on"
// or "off" each.
extern const char* const kPhoneColoursSetting;     // "phone-colours"
extern const char* const kSmoothGradientsSetting;  // "smooth-gradients"
// The folder the Open dialog last opened a file from, kept between runs.
extern const char* const kOpenFolderSetting;  // "open-folder"
// The folder "Save SIS as..." last saved into, kept between runs.
extern const char* const kSaveFolderSetting;  // "save-folder"
// The language chosen in the About box: a code, or absent for the
// desktop's. Read at the program's start (StartLanguage).
extern const char* const kLanguageSetting;  // "language"
// Steps of one kind (turns of the wheel, presses of the arrow keys, typing
// in one combo box) that follow each other within this many seconds are
// one step of the undo history.
constexpr double kBurstSeconds = 1.0;

// Form1's event routines over a theme and a view.
class FormLogic {
 public:
  struct Seams {
    // Where bmconv and makesis are looked for first (empty: the program's
    // folder) and, for tests, the runner and disk.
    ExportSetup export_setup;
    // The export itself. Null: SaveSis.
    std::function<ExportResult(Theme&, const Options&, const ExportSetup&)> save_sis;
    // The user's settings file (UserSettingsPath()), where the display
    // choices are read at the start and saved when changed. Empty (tests):
    // the defaults, and choices last for the run.
    std::string settings_path;
    // Where the Open dialog starts when no folder was chosen from before
    // (UserPicturesFolder()); empty (tests): the current folder.
    std::string pictures_folder;
    // A steady clock in seconds, for telling bursts of steps apart. Null:
    // std::chrono::steady_clock.
    std::function<double()> clock;
    // The folder whose locale/ holds the catalogues the About box offers
    // (LanguageChoices), ending in a separator. Empty: the program's own.
    std::string language_folder;
  };

  // `theme` has its work folder set. The view must outlive the logic.
  FormLogic(std::unique_ptr<Theme> theme, FormView& view, Seams seams = {});

  Theme& theme() { return *theme_; }
  // The options as the export and the import read them: the view's combo
  // boxes, at the moment of use.
  const Options& options() const { return options_; }

  // The routine a control's Command names.
  void Run(Command command);
  void TabStrip1Click();  // brings the selected palette's screen to the front
  void Command1Click();   // the Open dialog, then ImportFile
  void Command2Click();   // "Save SIS"
  // "Save SIS as...": the Save dialog names the file (it opens in the folder
  // last saved to, the work folder the first time, offering
  // "skinwright.sis"); the export runs in the work folder as Save SIS does
  // and then puts the package under that name all or nothing. A name the
  // export writes or removes in the work folder is refused, told before any
  // work.
  void SaveSisAs();
  void TestClick();       // the banner stamp

  // The window is about to close (its close box, Alt+F4, Ctrl+Q): whether
  // it may. With changes that no Save SIS has written (Unsaved) the view
  // asks "Save SIS / Don't save / Cancel": Save SIS closes only when the
  // save worked, Cancel keeps the window. Without changes nothing is asked.
  // During Save SIS it may close at once (see WindowClosing).
  bool MayClose();
  // The window is being closed. During Save SIS this stops it as a stop
  // signal does (os/stop.h): the converter is stopped and the working files
  // removed before Command2Click returns, which then shows nothing.
  void WindowClosing();

  // Undo and redo over every change of the theme: an import, a placement
  // (one whole drag, one burst of the wheel or of keys, one menu choice), a
  // change of either option's text, the banner stamp, opening a theme,
  // Smooth gradients. Each brings back the screens and the options exactly
  // as they were; a picture that can no longer be read is told and nothing
  // moves. Nothing happens while nothing is there to undo or redo, or
  // during Save SIS.
  void Undo();
  void Redo();
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  // Whether the theme differs from what the last Save SIS (or Save SIS
  // as) wrote, or from the theme last opened; at the start, whether
  // anything was changed (undoing back to the start changes nothing).
  bool Unsaved() const { return history_.Unsaved(); }
  // The user changed the text of either combo box ("Lines around",
  // "Install wallpaper"). A change of Lines around composes every imported
  // picture again at once, with or without its side lines; the samples and
  // a theme's screens keep theirs. Typing into one box is one step.
  void OptionsEdited();

  // The palette (1..4) of the selected tab; palette 1 when the view reports
  // no tab selected (or one it does not have), as palette 1's screen lies in
  // front at the start. Every routine works on this palette.
  int SelectedPalette() const;

  // Opens `path` into the theme, as Command1 does after its dialog and a
  // drop does: one call of OpenFileIntoTheme (editor/open_file.h). A picture
  // is imported into the selected palette. An installation file saved before
  // (".sis") replaces all four screens and both options, after the user
  // agrees when there are changes no save wrote (Unsaved); what it opened
  // counts as saved, as that file holds it. An empty path changes nothing; a failure is shown as a message
  // and changes nothing.
  void ImportFile(const std::string& path);

  // Files dragged onto the window at (x, y), pixels of the client area at
  // `dpi`; each item is a local file's path, or empty for anything else (a
  // web address). A drop is taken only when it is one local file on the
  // screen area: then that file, else empty.
  static std::string DroppedFile(int x, int y, int dpi, const std::vector<std::string>& items);
  // Imports what DroppedFile takes; anything else changes nothing.
  void Drop(int x, int y, int dpi, const std::vector<std::string>& items);

  // The mouse, the wheel, the + and - keys and the context menu over the
  // selected palette's screen. They move and zoom the imported picture (see
  // editor/placement.h); a screen still showing its sample ignores them. A
  // picture that can no longer be read is reported, and the screen stays.
  //
  // Points are as the window reports them: (x, y) in pixels of its client
  // area at `dpi`. The logic maps them to the screen's own pixels
  // (ScreenPixel). Whichever palette screen the toolkit delivered an event
  // to, it acts on the selected palette's, the one in front.
  //
  // The left button went down on the screen: a drag starts. A press off the
  // screen area (kSurfaces, the screen's frame included) starts none.
  void ScreenPress(int x, int y, int dpi);
  void ScreenDrag(int x, int y, int dpi);  // moved with the button down
  void ScreenRelease();
  // A key pressed while the screen or the tab strip has the focus: plus (or
  // equals) zooms in around the screen's centre, minus zooms out, Ctrl+0
  // shows the picture at actual size around the centre; the arrows move it
  // one screen pixel (with Shift ten) when there is a picture to move;
  // the Menu key and Shift+F10 open the screen's menu. False for any other
  // key, and for the arrows on a screen with no picture, which the window
  // then handles as it would (the tab strip moves between tabs).
  bool ScreenKey(FormKey key);
  // The wheel turned by `delta` (eighths of a degree, positive away from the
  // user) with the pointer at (x, y), wherever the focus is: the wheel acts
  // on what lies under the pointer. Over the screen area (as for a press) it
  // zooms the selected picture around the pointer, in when positive, and
  // returns null. Over a combo box it returns that control's name
  // ("wallpaper", "Lines"): the window hands the turn to it, and it steps
  // through its list as the platform's combo boxes do. Anywhere else the
  // turn does nothing and it returns null.
  const char* Wheel(int x, int y, int dpi, int delta);
  void ScreenMenu(PlaceMode mode);
  // The same routines for a view that shows the selected screen at a scale
  // of its own (the phone view): points are screen pixels already (see
  // ScreenPixel for the range), and the view has decided that a press lies
  // on the screen. The placement code is the one the window uses.
  void ScreenPressAt(PixelPoint at);
  void ScreenDragTo(PixelPoint at);
  void ScreenWheelAt(PixelPoint at, int delta);  // zooms around `at`, in when positive
  // Whether the selected screen has a picture to place (the menu's entries
  // are enabled).
  bool ScreenPlaceable();

  // "Phone colours": the screens are shown as the phone shows them (on, the
  // default) or as the 24-bit pictures that go into the package (off). Only
  // the display changes: every screen is refreshed (Surface::Refresh) and
  // paints Shown(). Remembered in the settings.
  bool phone_colours() const { return phone_colours_; }
  void SetPhoneColours(bool on);
  // "Smooth gradients": the options' dither(), off by default. Changing it
  // re-composes every screen that holds an imported picture at its
  // placement, so the screen shows the new choice at once (a picture that
  // can no longer be read is told, and its screen stays). Remembered in the
  // settings.
  bool dither() const { return dither_; }
  void SetDither(bool on);
  // Opens the phone view (FormView::ShowPhoneView).
  void ShowPhoneView() { view_.ShowPhoneView(); }
  // Shows the About box (FormView::ShowAbout) for this theme's work folder
  // with the languages on offer. A language chosen there other than the
  // remembered one is remembered (kLanguageSetting; the desktop's removes
  // the key) and the user is told it shows from the next start: the texts
  // already made stay as they are.
  void ShowAbout();
  // The view could not open `folder` (a message's open_folder) in the
  // desktop's file manager (none is set up): says so, with the path to copy.
  void FolderNotOpened(const std::string& folder);
  // An entry of kViewMenu chosen: a choice is turned over, or the phone view
  // opens.
  void RunViewAction(ViewAction action);
  // Whether the entry of `action` shows a check mark.
  bool ViewActionChecked(ViewAction action) const;
  // Whether the entry of `action` can be chosen now (undo, redo).
  bool ViewActionEnabled(ViewAction action) const;
  // A key pressed wherever the focus is in the window, before the control
  // with the focus sees it: a shortcut of kViewMenu runs its entry, Ctrl+O
  // imports, Ctrl+S saves, Ctrl+Shift+Z redoes too, Ctrl+Q closes the
  // window, Ctrl+Tab and Ctrl+Shift+Tab select the next and the previous
  // tab; each is taken (true). Any other key is not (false), and the window
  // handles it as it would. A shortcut repeated while its key is held
  // (`repeat`) is taken and does nothing, but for undo, redo and the tabs:
  // a held key would flip a choice to and fro, or open a dialog again.
  bool Shortcut(FormKey key, bool repeat = false);

  // What the window paints for `surface`, which it shows: a palette screen
  // in the phone's colours (ToPhoneColours) while Phone colours is on, else
  // the drawn image itself. Converted afresh at each call into a buffer kept
  // per screen (a screen takes well under a millisecond): a copy kept
  // across calls could show a screen the core redrew without a refresh.
  // Valid until the next call for the same surface or the next change of
  // the surface.
  const Image& Shown(const Surface& surface);

  // The screen pixel under (x, y), a point of the client area in pixels at
  // `dpi`: counted from the top-left drawn pixel, inside the screen's flat
  // frame (one pixel at 96 dpi, scaled with the dpi but never thinner), in
  // 96-dpi pixels rounded down. The drawn pixels are 0..175 and 0..219;
  // points off the screen map outside that range.
  static PixelPoint ScreenPixel(int x, int y, int dpi);

 private:
  class ViewOptions : public Options {
   public:
    explicit ViewOptions(const FormView& view) : view_(view) {}
    std::string lines() const override { return view_.LinesText(); }
    std::string wallpaper() const override { return view_.WallpaperText(); }
    bool dither() const override { return dither_; }
    bool dither_ = false;

   private:
    const FormView& view_;
  };

  std::unique_ptr<Theme> theme_;
  FormView& view_;
  Seams seams_;
  ViewOptions options_;
  std::string open_folder_;  // where the Open dialog opens next
  bool saving_ = false;      // Save SIS is running
  std::string save_folder_;  // where the Save dialog opens next
  bool phone_colours_ = true;
  bool dither_ = false;
  std::array<Image, kPaletteCount> shown_;  // Shown()'s buffers, by palette - 1
  // Saves one choice in the settings; the first failure of a run is told.
  void Remember(const char* key, bool on);
  // An empty value removes the key.
  void RememberText(const char* key, const std::string& value);
  std::string language_;  // the remembered language, "" for the desktop's
  bool told_settings_failure_ = false;
  // Places the selected screen's picture; false (and told) on failure.
  bool Place(const Placement& placement);
  // Places it and records the step (of `burst`, a kind of step; empty for
  // a step of its own).
  void PlaceStep(const Placement& placement, const std::string& burst);
  // Records the selected screen's picture where it now lies (of `burst`).
  void RecordPlaced(const std::string& burst);
  // The export, into the work folder or under `save_as`; whether it saved.
  bool Save(const std::string& save_as);

  // The undo history. Each change of the theme records the state it left
  // (Record, from Observed: the options as the view shows them); a state
  // equal to the current one records nothing.
  History history_;
  void Record(ThemeState next, const std::string& burst = "");
  // The current state with each screen's picture and placement as the
  // theme holds them, and the options as the view shows them.
  ThemeState Observed();
  std::string burst_kind_;
  double burst_at_ = 0;
  int burst_serial_ = 0;
  // Goes from the current state to `to` (the history has moved there);
  // false and told when a screen cannot be made, the theme then as it was.
  bool GoTo(const ThemeState& from, const ThemeState& to);
  // Composes every imported picture of `to` again (an option changed from
  // `from`); the failures told together.
  void RemakePictures(const ThemeState& to);
  // While the logic itself puts texts into the combo boxes.
  bool setting_texts_ = false;
  // Zooms by `delta` (eighths of a degree) around screen pixel `at`.
  void Zoom(PixelPoint at, int delta);
  // A drag in progress: where it started and the placement then.
  bool dragging_ = false;
  int drag_x_ = 0, drag_y_ = 0;
  Placement drag_from_;
};

// --- Start-up ---------------------------------------------------------------

struct StartPlaces {
  // The program folder followed by one separator, even when the folder
  // already ends in one (a program in "/" gets "//", which names the same
  // folder): the assets, the converters and the companion files lie there.
  std::string asset_folder;
  // Where Save SIS makes its files and the installation file lands, ending
  // in a separator: the program folder when this process can write there,
  // else the user's own folder.
  std::string work_folder;
  // What to tell the user once the window shows; empty text: nothing.
  Message notice;
};

// Runs the manifest step (which may relaunch the program, in the current
// folder it was started in, and not return), makes `program_folder` the
// current folder and picks the work folder: the
// program folder where it is portable (WorksInProgramFolder: the zip, the
// build folder); otherwise (an installed program, a shared folder) the work
// goes to `user_folder` (UserWorkFolder() when empty), made with
// its parents; the first time, when that folder has no companion files yet,
// they are copied there and the notice says where the work goes and why. If
// the user folder cannot be made either, the work stays in the program
// folder and the notice says why.
StartPlaces StartUp(const std::string& program_folder, const std::string& user_folder = "");

// The theme from the assets in `asset_folder`, with `work_folder` set; null
// with the message to show when an asset is missing or unreadable. A
// missing one also says that the program's whole folder is needed (it was
// started from inside the zip, or copied alone).
std::unique_ptr<Theme> LoadStartTheme(const std::string& asset_folder,
                                      const std::string& work_folder, Message* failure);

// What the program's start needs of a platform: an error box, the window and
// its event loop. Each main implements it; RunProgram decides the order.
class ProgramHost {
 public:
  virtual ~ProgramHost() = default;
  // Says why the program cannot start, in an error box of its own: no window
  // is shown, now or later.
  virtual void ShowStartFailure(const Message& failure) = 0;
  // Makes the window over `theme` (its work folder set) and shows it, painted;
  // `asset_folder` (ending in a separator) holds the icon and the credits.
  virtual void ShowWindow(std::unique_ptr<Theme> theme, const std::string& asset_folder) = 0;
  // Tells `notice` in a message box owned by the window and centred on it,
  // once the window shows: with the information icon, or the warning icon
  // for a failure.
  virtual void ShowNotice(const Message& notice) = 0;
  // Opens `path` in the window as its Open dialog does: one call of its
  // FormLogic::ImportFile, which tells a failure over the window.
  virtual void OpenFile(const std::string& path) = 0;
  // Runs the window until the user closes it; the program's exit code.
  virtual int RunUntilClosed() = 0;
};

// The window program's command line: the arguments after the program's
// name that the toolkit left (Qt takes its own, such as -platform, first).
// "--language CODE" (or "--language=CODE") chooses the language for this
// run; the first other argument names the file to open; after "--" every
// argument is a file's name.
struct ProgramOptions {
  std::string language;  // "" when not given
  std::string file;      // as given; "" for none
  std::string bad;       // a --language without a code, as written; "" when right
};
// Translates nothing: the start reads it before it chooses the language.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& args);
// What the error box says about `bad` (ProgramOptions::bad).
std::string BadOptionMessage(const std::string& bad);

// The language the window shows, as SetLanguage takes it: `option`
// (--language, any valid code: one without a catalogue shows English),
// else `remembered` (kLanguageSetting) when it is one of `available`'s
// codes, else "" for the desktop's. A bad option counts as none.
std::string StartLanguage(const std::string& option, const std::string& remembered,
                          const std::vector<LanguageChoice>& available);
// Chooses the language at the program's start, before any text is made:
// StartLanguage of `args` (all of the program's arguments, the toolkit's
// among them), the settings in `settings_path` and the catalogues in
// `program_folder` (ending in a separator), then SetLanguage. Returns the
// code it chose. A bad --language is told by RunProgram.
std::string SetStartLanguage(const std::vector<std::string>& args,
                             const std::string& settings_path, const std::string& program_folder);

// The file the program was started with ("skinwright-zorb FILE", a file
// manager's "Open with"): ProgramOptions' file. A relative name is taken in
// `current_folder`, the current folder at the start, since StartUp changes
// it. "" for none.
std::string FileToOpen(const std::vector<std::string>& args, const std::string& current_folder);

// The program's whole run: a command line ParseProgramOptions refuses is
// told in an error box, with exit code 2; else StartUp in `program_folder`
// (see there for `user_folder`), the theme loaded from the assets, then
// either the error box and exit code 1, or the window, then StartUp's notice over it when
// there is one, then the file the program was started with (FileToOpen of
// `args`, in the current folder from before StartUp) opened in the window,
// then the window's run until it is closed.
int RunProgram(ProgramHost& host, const std::string& program_folder,
               const std::vector<std::string>& args = {}, const std::string& user_folder = "");
// The same from the places StartUp picked; `file_to_open` is FileToOpen's
// ("" opens nothing).
int RunProgram(ProgramHost& host, const StartPlaces& places, const std::string& file_to_open = "");

// Whether the Qt window has a display to open on: a platform named by
// `-platform` among the arguments or by QT_QPA_PLATFORM, or a display named
// by DISPLAY or WAYLAND_DISPLAY. `env` reads a variable ("" when unset).
bool HasDisplay(const std::vector<std::string>& args,
                const std::function<std::string(const char*)>& env);
// The one line printed, with exit code 1, when there is none.
extern const char* const kNoDisplayMessage;

}  // namespace sz
