// Form1 on Qt: the program's one window on Linux. What it shows and what
// each click does is decided in app/form_logic.h; this holds no logic of its
// own.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QWidget>

#include "app/form_logic.h"
#include "app/phone_view_qt.h"
#include "app/widgets.h"
#include "editor/theme.h"
#include "export/export.h"

namespace sz {

// The window on Qt: it builds the controls Form1Controls() lists, shows the
// theme's picture surfaces, and turns each click into one call of FormLogic.
class Form1 : public QWidget, private FormView {
  Q_OBJECT

 public:
  // Seams for tests; the defaults are what the program uses.
  struct Seams {
    // Shows a modal dialog (the Open and Save dialogs, a message box, the
    // close question) and returns its result code. Default: exec().
    std::function<int(QDialog&)> run_modal;
    // Shows a popup menu at a global position, returning once it closed;
    // an action chosen has been triggered by then. Default: exec().
    std::function<void(QMenu&, const QPoint&)> run_menu;
    // How "Save SIS" runs: where bmconv and makesis are looked for first
    // (empty: the program's folder) and, for tests, the runner and disk.
    ExportSetup export_setup;
    // The export itself. Default: SaveSis.
    std::function<ExportResult(Theme&, const Options&, const ExportSetup&)> save_sis;
    // Opens a folder in the desktop's file manager; false when it could
    // not (no file manager is set up). Default: QDesktopServices::openUrl.
    std::function<bool(const QString&)> open_folder;
    // Qt's own Open dialog instead of the desktop's, for tests that drive it.
    bool qt_file_dialog = false;
    // The user's settings file (UserSettingsPath()); empty: the display
    // choices start as defaults and last for the run (tests).
    std::string settings_path;
    // Where the Open dialog starts the first time (UserPicturesFolder());
    // empty: the current folder (tests).
    std::string pictures_folder;
  };

  // `theme` has its work folder set; `asset_folder` (ending in a separator)
  // holds the icon and the credits picture.
  Form1(std::unique_ptr<Theme> theme, const std::string& asset_folder, Seams seams);
  Form1(std::unique_ptr<Theme> theme, const std::string& asset_folder)
      : Form1(std::move(theme), asset_folder, Seams()) {}
  ~Form1() override;

  Theme& theme() { return logic_->theme(); }
  const Options& options() const { return logic_->options(); }
  // The palette index (1..4) of the selected tab.
  int SelectedPalette() const { return logic_->SelectedPalette(); }

  // The window's event routines, also reachable by clicking.
  void TabStrip1Click() { logic_->TabStrip1Click(); }
  void Command1Click() { logic_->Command1Click(); }  // "Import Bitmap for current palette"
  void Command2Click() { logic_->Command2Click(); }  // "Save SIS"
  void TestClick() { logic_->TestClick(); }          // the banner stamp

  // Imports `path` into the selected palette, as Command1 does after its
  // dialog; an empty path changes nothing. Also what a dropped file does.
  void ImportFile(const QString& path);

  // Shows a message box over the window, as the event routines do.
  void Tell(const Message& message) { ShowMessage(message); }

  // Opens the phone view, or brings it to the front; it lives as long as
  // this window and closes with it.
  PhoneViewQt& OpenPhoneView();
  PhoneViewQt* phone_view() const { return phone_view_.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Installed on the application: the wheel and the shortcuts anywhere in
  // this window, the keys of the palette screens and of the tab strip
  // (FormLogic::ScreenKey), and the screens' mouse and context-menu events,
  // handed to FormLogic (see FormLogic::ScreenPress and the rest).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // FormView
  std::string AskFileToOpen(const OpenDialogRequest& request) override;
  std::string AskFileToSave(const SaveDialogRequest& request) override;
  CloseAnswer AskSaveBeforeClose(const std::string& question) override;
  void SelectTab(int index) override;
  void ShowScreenMenu() override;
  void CloseWindow() override { close(); }
  void ShowMessage(const Message& message) override;
  int ShowAbout(const AboutBox& about) override;
  // A message box over the window: a message, or (with `about`) the About
  // box with its choice of language; the index chosen, or -1 without.
  int ShowBox(const Message& message, const AboutBox* about);
  void SetBusy(bool busy) override;
  bool AskYesNo(const std::string& question) override;
  void SetOptionTexts(const std::string& lines, const std::string& wallpaper) override;
  int SelectedTabIndex() const override;
  std::string LinesText() const override;
  std::string WallpaperText() const override;
  void ShowPhoneView() override { OpenPhoneView(); }

  // Builds Form1Controls(), each in the font `font_of` gives for its name.
  void BuildControls(const std::string& asset_folder,
                     const std::function<QFont(const std::string&)>& font_of);
  // The one local file a drag carries onto the screen area, or empty.
  QString DroppedFile(const QMimeData* data, const QPoint& at) const;
  // A palette screen's mouse or context-menu event; true when taken.
  bool ScreenEvent(QWidget* screen, QEvent* event);
  // The screen's context menu, opened at `at` (global coordinates).
  void RunScreenMenu(const QPoint& at);
  // The selected palette's screen: the one in front, the one in the Tab
  // key's order.
  SurfaceView* SelectedScreen() const { return screens_[SelectedPalette() - 1]; }
  // Puts the selected screen alone in the Tab key's order, and moves the
  // focus there from a screen that went behind.
  void FollowSelectedTab();
  // A turn of the wheel delivered to `receiver`, one of this window's
  // widgets; true when it goes no further.
  bool RouteWheel(QWidget* receiver, QWheelEvent* event);

  Seams seams_;
  std::unique_ptr<FormLogic> logic_;
  std::string asset_folder_;
  // After the logic: it goes first, while the theme it follows still lives.
  std::unique_ptr<PhoneViewQt> phone_view_;
  std::map<std::string, QWidget*> by_name_;  // the named controls, one each
  std::array<SurfaceView*, kPaletteCount> screens_{};  // the palette screens, by palette - 1
  TabStrip* tab_strip_ = nullptr;
  QComboBox* lines_ = nullptr;
  QComboBox* wallpaper_ = nullptr;
};

// Qt's own texts (its file dialog, a message box's "Show Details...") in
// the language Tr speaks, from the Qt translations Debian's
// qt6-translations-l10n installs; English where they are missing. Call it
// again after the language changes. False when Qt has none for it.
bool UseQtTranslations();

}  // namespace sz
