// Form1 on Win32: the program's one window on Windows. What it shows and
// what each click does is decided in app/form_logic.h; this builds the
// controls Form1Controls() lists with the platform's own controls, paints the
// theme's picture surfaces from their pixels, and turns each event into one
// call of FormLogic. It holds no logic of its own.
//
// Every place is scaled from twips at the system's dpi (the process is made
// dpi-aware at start), and every text is in the desktop's message font, the
// dialogs', unless FitFonts fits it narrower or smaller.
#pragma once

// The core's raster layer names its handles and operations as the platform
// does (sz::HDC, SRCCOPY, ...): it must be read before <windows.h> makes
// those names macros. Here sz's names stay sz's, and the window code names
// the platform's with "::".
#include "app/form_logic.h"

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sz {

class PhoneViewWin;

// The platform's key codes as the form logic names them, with the state of
// Ctrl, Alt and Shift as the message was sent (both Win32 windows). Keys of
// WM_KEYDOWN and WM_SYSKEYDOWN alike (Shift+F10 comes as the latter).
FormKey FormKeyOf(WPARAM key);

class Form1 : private FormView {
 public:
  // Creates the window and its controls, not yet shown. `theme` has its work
  // folder set; `asset_folder` (ending in a separator) holds the icon and the
  // credits picture; the display choices are read from and saved to
  // `settings_path` (UserSettingsPath(); empty: defaults, kept for the run).
  Form1(std::unique_ptr<Theme> theme, const std::string& asset_folder,
        const std::string& settings_path = "");
  ~Form1() override;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  HWND hwnd() const { return hwnd_; }
  // The controls by their names (a Control's name; "pWindow", which names
  // several, is left out), for tests of what the window shows.
  const std::map<std::string, HWND>& controls() const { return by_name_; }
  // Shows a message box over the window, as the event routines do.
  void Tell(const Message& message) { ShowMessage(message); }
  // Opens `path` as the Open dialog does (FormLogic::ImportFile).
  void ImportFile(const std::string& path) { logic_->ImportFile(path); }
  // Messages the window handles before any control sees them: the
  // shortcuts (FormLogic::Shortcut); Tab and Shift+Tab move the focus in
  // kFocusOrder; a key pressed on the selected screen or the tab strip goes
  // to FormLogic::ScreenKey first (the tab strip then handles what it
  // leaves); the wheel goes where FormLogic::Wheel says, whichever control
  // has the focus. True when `msg` was taken.
  bool PreTranslate(const MSG& msg);

 private:
  // FormView
  std::string AskFileToOpen(const OpenDialogRequest& request) override;
  void ShowMessage(const Message& message) override;
  // In a task dialog: the text, a radio button per language, Open Folder
  // and OK; where there is none, a message box without the choice.
  int ShowAbout(const AboutBox& about) override;
  // A message box over the window titled `title`; a folder the message
  // names is offered by a question.
  void ShowBox(const Message& message, const char* title);
  // The platform's message box, owned by the window and centred on it once
  // it shows; MessageBoxW's answer.
  int CentredMessageBox(const std::string& text, const char* title, UINT flags);
  // Opens `folder` in the desktop's file manager; a failure is told
  // (FormLogic::FolderNotOpened).
  void OpenFolder(const std::string& folder);
  // The About entry of the system menu: below 0xF000, the low four bits clear.
  static constexpr UINT kAboutCommand = 0x0010;
  void SetBusy(bool busy) override;
  bool AskYesNo(const std::string& question) override;
  void SetOptionTexts(const std::string& lines, const std::string& wallpaper) override;
  int SelectedTabIndex() const override;
  std::string LinesText() const override;
  std::string WallpaperText() const override;
  // Opens the phone view, or brings it to the front; it closes with this
  // window.
  void ShowPhoneView() override;
  std::string AskFileToSave(const SaveDialogRequest& request) override;
  // A task dialog with the three captions; a Yes / No / Cancel message box
  // where the system has no task dialogs.
  CloseAnswer AskSaveBeforeClose(const std::string& question) override;
  // The tab strip's selection; the platform tells nothing of it.
  void SelectTab(int index) override;
  void ShowScreenMenu() override;
  void CloseWindow() override;

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void BuildControls(const std::string& asset_folder, const FormFonts& fonts,
                     TextMeasure& measure);
  HFONT MakeFont(const FontFit& fit) const;
  // The font of `fit`, made once and kept while the window lives.
  HFONT FontFor(const FontFit& fit);
  void MoveFocus(int step);
  // The selected palette's screen, the one in front.
  HWND SelectedScreen() const;
  bool IsScreen(HWND hwnd) const;
  // The screen's context menu at `at` (desktop pixels), its choice run.
  void ScreenMenuAt(POINT at);

  // What one picture child shows: a surface inside its flat frame, or a
  // fixed picture.
  struct Picture {
    Surface* surface = nullptr;
    Image image;
    int dpi = kBaseDpi;
    // A palette screen: its mouse and context-menu events go to the
    // form's logic.
    Form1* screen_of = nullptr;
  };
  // A palette screen's events (see FormLogic::ScreenPress and the rest);
  // true when taken. The wheel and the keys come through PreTranslate.
  bool ScreenEvent(HWND hwnd, const Picture& picture, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  int dpi_ = kBaseDpi;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;  // the dialogs' font: the window's own and the details dialog's
  std::map<std::pair<double, int>, HFONT> fonts_;  // every font made, by points and stretch
  HICON icon_ = nullptr;
  bool busy_ = false;
  HWND tooltip_ = nullptr;  // the palette screens' tooltip
  HWND last_focus_ = nullptr;
  std::unique_ptr<FormLogic> logic_;
  std::string asset_folder_;
  // After the logic: it goes first, while the theme it follows still lives.
  std::unique_ptr<PhoneViewWin> phone_view_;
  std::map<std::string, HWND> by_name_;         // the named controls, one each
  std::map<int, Command> commands_;              // control id -> its routine
  std::vector<std::unique_ptr<Picture>> pictures_;  // owned here, shown by children
  std::array<HWND, kPaletteCount> screens_{};       // palette p's screen at p - 1
};

}  // namespace sz
