#include "app/form1.h"

#include <cstring>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include "editor/commands.h"
#include "export/settings.h"
#include "host/picture_file.h"

namespace sz {
namespace {

// A control's place in twips of the client area (or of its frame), as the
// layout was drawn; 15 twips make one pixel at 96 dots per inch.
struct Place {
  int left, top, width, height;
};
constexpr int kTwipsPerPixel = 15;

QRect Pixels(Place p) {
  return QRect(p.left / kTwipsPerPixel, p.top / kTwipsPerPixel, p.width / kTwipsPerPixel,
               p.height / kTwipsPerPixel);
}

constexpr int kClientWidth = 4875, kClientHeight = 4185;
constexpr Place kTabStrip1{120, 120, 2895, 3975};
// Every picture surface sits here; each takes its own size from its surface.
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
// Just below the client area: never seen, still reached with the Tab key.
constexpr Place kTest{3240, 4200, 1575, 375};

const char* const kCaption = "Skinwright Zorb v3.14";
const char* const kCommand1Caption = "Import Bitmap for current palette";
const char* const kCommand2Caption = "Save SIS";
const char* const kFrame1Caption = "Created by:";
const char* const kLabel1Text = "Install wallpaper:";
const char* const kLabel3Text = "Lines around:";
const char* const kMessageTitle = "Skinwright Zorb";
// The Open dialog's one filter entry: description and patterns.
const char* const kOpenTitle = "BMP, JPG, GIF";
const char* const kFilterDescription = "Images";
const char* const kFilterPatterns = "*.bmp;*.jpg;*.gif";
// The makers' name and web address, under "Created by:". The address goes
// without "http://www." to fit the narrow label.
QString Credits() {
  QString address = kMakersWebAddress;
  for (const char* prefix : {"http://", "https://", "www."})
    if (address.startsWith(prefix)) address.remove(0, int(std::strlen(prefix)));
  return QString("%1\n%2").arg(kMakersName, address);
}

// Texts that must fit their fixed boxes, in pixels: labels on one line,
// button captions wrapped. The window's font is the largest that fits them all.
struct Fit {
  QString text;
  QSize box;
  bool wrap;
};

bool FitsAll(const QFont& font) {
  const QSize bevel(8, 4);  // a button's caption stays inside its bevel
  const Fit fits[] = {
      {kLabel1Text, Pixels(kLabel1).size(), false},
      {kLabel3Text, Pixels(kLabel3).size(), false},
      {kCommand1Caption, Pixels(kCommand1).size() - bevel, true},
      {kCommand2Caption, Pixels(kCommand2).size() - bevel, true},
      {kFrame1Caption, QSize(Pixels(kFrame1).width() - 16, 20), false},
      // The credits picture covers the label's lowest rows.
      {Credits(), QSize(Pixels(kLabel2).width(), Pixels(kPicture1).top() - Pixels(kLabel2).top()),
       true},
  };
  const QFontMetrics metrics(font);
  for (const Fit& fit : fits) {
    const QRect needed = metrics.boundingRect(QRect(QPoint(0, 0), QSize(fit.box.width(), 1000)),
                                              fit.wrap ? Qt::TextWordWrap : 0, fit.text);
    if (needed.width() > fit.box.width() || needed.height() > fit.box.height()) return false;
  }
  // The four tabs side by side, each its caption plus its margins, inside
  // the strip's border.
  int tabs = 0;
  for (const char* caption : kPaletteCaptions)
    tabs += metrics.horizontalAdvance(caption) + kTabMargins;
  return tabs <= Pixels(kTabStrip1).width() - 4;
}

// The layout was drawn for a small 8-point face. Desktop faces are often
// wider, so the font shrinks, trying a condensed cut at each size before a
// smaller size, until every text fits; the floor is kept legible.
QFont FittedFont(QFont font) {
  const double start = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
  for (double size = start; size >= 6.5; size -= 0.5) {
    font.setPointSizeF(size);
    for (int stretch : {int(QFont::Unstretched), int(QFont::SemiCondensed), int(QFont::Condensed)}) {
      font.setStretch(stretch);
      if (FitsAll(font)) return font;
    }
  }
  return font;
}

// Paths travel to the core in the system's narrow encoding.
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A picture of the asset folder as a pixmap; empty when it can't be read
// (the window then goes without it).
QPixmap AssetPixmap(const std::string& path) {
  Error err;
  auto file = PictureFile::Open(path, &err);
  Image image;
  if (!file || !file->DecodeAll(kSurfaceBackground, &image, &err)) return QPixmap();
  return QPixmap::fromImage(CopyImage(image));
}

QComboBox* MakeCombo(QWidget* parent, const char* name, Place place, const QStringList& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(true);
  combo->addItems(items);  // the first item becomes the text
  // Typed text stays as typed: not added to the list, not completed (a typed
  // "y" must stay lower case).
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setCompleter(nullptr);
  combo->setGeometry(Pixels(place));
  return combo;
}

QLabel* MakeLabel(QWidget* parent, const char* name, Place place, const QString& text,
                  Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(alignment);
  label->setGeometry(Pixels(place));
  return label;
}

}  // namespace

std::string ComboOptions::lines() const { return lines_->currentText().toStdString(); }
std::string ComboOptions::wallpaper() const { return wallpaper_->currentText().toStdString(); }

Form1::Form1(std::unique_ptr<Theme> theme, const std::string& asset_folder, Seams seams)
    : QWidget(nullptr), theme_(std::move(theme)), seams_(std::move(seams)) {
  if (!seams_.run_modal) seams_.run_modal = [](QDialog& dialog) { return dialog.exec(); };
  if (!seams_.save_sis) seams_.save_sis = SaveSis;
  setObjectName("Form1");
  setWindowTitle(kCaption);
  // Fixed single border: a close box, no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel);
  QPixmap icon = AssetPixmap(asset_folder + kIconFile);
  if (!icon.isNull()) setWindowIcon(QIcon(icon));
  setAcceptDrops(true);
  setFont(FittedFont(font()));
  BuildControls(asset_folder);
}

Form1::~Form1() {
  // The views go with the window, after the theme: stop them listening now.
  for (SurfaceView* view : findChildren<SurfaceView*>()) view->Detach();
}

void Form1::BuildControls(const std::string& asset_folder) {
  // Children are created bottom first: each new widget lies above the ones
  // before it. Labels are painted on the window itself, under everything.
  MakeLabel(this, "Label1", kLabel1, kLabel1Text, Qt::AlignRight | Qt::AlignVCenter);
  MakeLabel(this, "Label3", kLabel3, kLabel3Text, Qt::AlignRight | Qt::AlignVCenter);

  const QPoint surfaces_at = Pixels(kSurfaces).topLeft();
  auto add_view = [&](Surface& surface) {
    auto* view = new SurfaceView(surface, this);
    view->setObjectName("pWindow");
    view->move(surfaces_at);
  };
  // Behind the tab strip, never seen: canvas, banner, overlay, bars 4..1.
  add_view(theme_->work_canvas());
  add_view(theme_->banner());
  add_view(theme_->lines_overlay());
  for (int p = kPaletteCount; p >= 1; --p) add_view(theme_->soft_key_bar(p));

  auto* frame = new QGroupBox(kFrame1Caption, this);
  frame->setObjectName("Frame1");
  frame->setGeometry(Pixels(kFrame1));
  // The caption sits on the frame's top line, as on the platform the layout
  // was drawn for; the label inside was placed below that line.
  frame->setStyleSheet(
      "QGroupBox#Frame1 { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
      "QGroupBox#Frame1::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }");
  auto* credits_text = MakeLabel(frame, "Label2", kLabel2, Credits(), Qt::AlignLeft | Qt::AlignTop);
  credits_text->setWordWrap(true);
  // Inside a style-sheeted widget a label falls back to the application's
  // font; it keeps the window's.
  credits_text->setFont(font());
  auto* credits = new QLabel(frame);
  credits->setObjectName("Picture1");
  credits->setGeometry(Pixels(kPicture1));
  credits->setPixmap(AssetPixmap(asset_folder + kCreditsFile));

  auto* command1 = new WrapButton(kCommand1Caption, this);
  command1->setObjectName("Command1");
  command1->setGeometry(Pixels(kCommand1));
  connect(command1, &QPushButton::clicked, this, [this] { Command1Click(); });
  auto* command2 = new WrapButton(kCommand2Caption, this);
  command2->setObjectName("Command2");
  command2->setGeometry(Pixels(kCommand2));
  connect(command2, &QPushButton::clicked, this, [this] { Command2Click(); });

  tab_strip_ = new TabStrip(this);
  tab_strip_->setObjectName("TabStrip1");
  tab_strip_->setGeometry(Pixels(kTabStrip1));
  for (const char* caption : kPaletteCaptions) tab_strip_->AddTab(caption);
  // Fires for clicks and for the arrow keys alike: whenever the selection moves.
  connect(tab_strip_, &QTabWidget::currentChanged, this, [this] { TabStrip1Click(); });

  // The palette screens, palette 1 frontmost.
  for (int p = kPaletteCount; p >= 1; --p) add_view(theme_->screen(p));

  wallpaper_ = MakeCombo(this, "wallpaper", kWallpaper, {"1", "2", "3", "4"});
  auto* test = new QPushButton("test", this);
  test->setObjectName("test");
  test->setGeometry(Pixels(kTest));
  connect(test, &QPushButton::clicked, this, [this] { TestClick(); });
  lines_ = MakeCombo(this, "Lines", kLines, {"Y", "N"});
  options_ = ComboOptions(lines_, wallpaper_);

  // Keyboard focus goes round in reading order, the hidden test button last.
  setTabOrder(tab_strip_, command1);
  setTabOrder(command1, command2);
  setTabOrder(command2, wallpaper_);
  setTabOrder(wallpaper_, lines_);
  setTabOrder(lines_, test);
}

int Form1::SelectedPalette() const { return tab_strip_->currentIndex() + 1; }

void Form1::TabStrip1Click() { theme_->screen(SelectedPalette()).BringToFront(); }

void Form1::Command1Click() {
  // CMDialogBMP, made afresh each time so its file name starts empty. Our own
  // dialog rather than the desktop's: it looks the same everywhere and tests
  // can drive it. It opens in the folder last chosen from.
  QFileDialog dialog(this, kOpenTitle, open_folder_);
  dialog.setObjectName("CMDialogBMP");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(
      QString("%1 (%2)").arg(kFilterDescription, QString(kFilterPatterns).replace(';', ' ')));
  if (seams_.run_modal(dialog) != QDialog::Accepted) return;
  open_folder_ = dialog.directory().path();
  // Accepted with no file named: the same as cancelled.
  ImportFile(dialog.selectedFiles().value(0));
}

void Form1::ImportFile(const QString& path) {
  if (path.isEmpty()) return;
  Error err;
  if (!ImportPicture(*theme_, SelectedPalette(), NativePath(path), options_, &err))
    ShowMessage(true, QString::fromStdString(err.message));
}

void Form1::Command2Click() {
  // The export blocks the window while the converters run: say so with the
  // busy cursor, shown before the work starts.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const ExportResult result = seams_.save_sis(*theme_, options_, seams_.export_setup);
  QApplication::restoreOverrideCursor();

  // Leftovers the clean-up could not remove don't spoil the result, but the
  // user should know about them.
  QString warnings;
  for (const std::string& warning : result.warnings)
    warnings += "\n" + QString::fromStdString(warning);
  if (result.ok) {
    ShowMessage(false,
                QString("Saved the theme as '%1'.").arg(QString::fromStdString(result.sis_path)) +
                    warnings);
    return;
  }
  ShowMessage(true,
              QString("Save SIS failed at step %1 of %2 (%3).\n\n%4")
                      .arg(static_cast<int>(result.failed_step))
                      .arg(kExportStepCount)
                      .arg(ExportStepName(result.failed_step),
                           QString::fromStdString(result.message)) +
                  warnings,
              QString::fromStdString(result.tool_output));
}

void Form1::TestClick() {
  Error err;
  if (!StampBanner(*theme_, SelectedPalette(), &err))
    ShowMessage(true, QString::fromStdString(err.message));
}

void Form1::ShowMessage(bool failure, const QString& text, const QString& details) {
  QMessageBox box(failure ? QMessageBox::Warning : QMessageBox::Information, kMessageTitle, text,
                  QMessageBox::Ok, this);
  box.setObjectName("message");
  // A tool's own output, behind "Show Details...".
  if (!details.isEmpty()) box.setDetailedText(details);
  seams_.run_modal(box);
}

QString Form1::DroppedFile(const QMimeData* data, const QPoint& at) const {
  if (!Pixels(kSurfaces).contains(at) || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl& url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData(), event->position().toPoint()).isEmpty())
    event->acceptProposedAction();
}

void Form1::dragMoveEvent(QDragMoveEvent* event) {
  // Only the screen area takes a picture.
  if (DroppedFile(event->mimeData(), event->position().toPoint()).isEmpty())
    event->ignore();
  else
    event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
  QString path = DroppedFile(event->mimeData(), event->position().toPoint());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  ImportFile(path);
}

}  // namespace sz
