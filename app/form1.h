// Form1: the program's one window. It shows the theme's picture surfaces and
// the options, and turns each click into one call of the core; it holds no
// theme logic of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QWidget>

#include "app/widgets.h"
#include "editor/theme.h"
#include "export/export.h"

namespace sz {

// The two options, read from the combo boxes' text at the moment of use.
class ComboOptions : public Options {
 public:
  ComboOptions(const QComboBox* lines, const QComboBox* wallpaper)
      : lines_(lines), wallpaper_(wallpaper) {}
  std::string lines() const override;
  std::string wallpaper() const override;

 private:
  const QComboBox* lines_;
  const QComboBox* wallpaper_;
};

class Form1 : public QWidget {
  Q_OBJECT

 public:
  // Seams for tests; the defaults are what the program uses.
  struct Seams {
    // Shows a modal dialog (the Open dialog, a message box) and returns its
    // result code. Default: exec().
    std::function<int(QDialog&)> run_modal;
    // How "Save SIS" runs: where bmconv and makesis are looked for first
    // (empty: the program's folder) and, for tests, the runner and disk.
    ExportSetup export_setup;
    // The export itself. Default: SaveSis.
    std::function<ExportResult(Theme&, const Options&, const ExportSetup&)> save_sis;
  };

  // `theme` has its work folder set; `asset_folder` (ending in a separator)
  // holds the icon and the credits picture.
  Form1(std::unique_ptr<Theme> theme, const std::string& asset_folder, Seams seams = {});
  ~Form1() override;

  Theme& theme() { return *theme_; }
  const Options& options() const { return options_; }
  // The palette index (1..4) of the selected tab.
  int SelectedPalette() const;

  // The window's event routines, also reachable by clicking.
  void TabStrip1Click();
  void Command1Click();  // "Import Bitmap for current palette"
  void Command2Click();  // "Save SIS"
  void TestClick();      // the banner stamp

  // Imports `path` into the selected palette, as Command1 does after its
  // dialog; an empty path changes nothing. Also what a dropped file does.
  void ImportFile(const QString& path);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls(const std::string& asset_folder);
  void ShowMessage(bool failure, const QString& text, const QString& details = {});
  // The one local file a drag carries onto the screen area, or empty.
  QString DroppedFile(const QMimeData* data, const QPoint& at) const;

  std::unique_ptr<Theme> theme_;
  Seams seams_;
  TabStrip* tab_strip_ = nullptr;
  QComboBox* lines_ = nullptr;
  QComboBox* wallpaper_ = nullptr;
  QString open_folder_;  // where the Open dialog opens; empty: the current folder
  ComboOptions options_{nullptr, nullptr};
};

}  // namespace sz
