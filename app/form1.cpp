#include "app/form1.h"

#include <algorithm>
#include <map>
#include <string_view>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDesktopServices>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QFontMetrics>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtMath>

#include "os/translate.h"

namespace sz {
namespace {

QRect ToQRect(PixelRect r) { return QRect(r.left, r.top, r.width, r.height); }

// Paths travel to the core as UTF-8 text (os/utf8_path.h), which is also how
// Qt names files on this platform.
std::string Utf8Path(const QString& path) { return path.toStdString(); }
QString FromUtf8Path(const std::string& path) { return QString::fromStdString(path); }

// The pixel a toolkit position lies in.
QPoint PixelAt(QPointF p) { return QPoint(qFloor(p.x()), qFloor(p.y())); }


// The window's face at a size and stretch, measured as Qt lays it out.
class QtMeasure : public TextMeasure {
 public:
  explicit QtMeasure(QFont base) : base_(std::move(base)) {}
  QFont FontFor(const FontFit& fit) const {
    QFont font = base_;
    font.setPointSizeF(fit.points);
    // Full width stays the face's own (QFont::AnyStretch), as the dialogs
    // have it.
    if (fit.stretch != 100) font.setStretch(fit.stretch);
    return font;
  }
  PixelSize Needed(const FontFit& fit, const std::string& text, int wrap_width) override {
    const QFontMetrics metrics(FontFor(fit));
    const QRect box(0, 0, wrap_width > 0 ? wrap_width : 1000, 1000);
    const QRect needed = metrics.boundingRect(box, wrap_width > 0 ? Qt::TextWordWrap : 0,
                                              QString::fromStdString(text));
    return {needed.width(), needed.height()};
  }
  int Advance(const FontFit& fit, const std::string& text) override {
    return QFontMetrics(FontFor(fit)).horizontalAdvance(QString::fromStdString(text));
  }

 private:
  QFont base_;
};

QPixmap ToPixmap(const Image& image) {
  return image.empty() ? QPixmap() : QPixmap::fromImage(CopyImage(image));
}

// A file dialog's entry as Qt writes it: "Images (*.bmp *.jpg *.gif)".
QString FilterText(const FileFilter& filter) {
  return QString("%1 (%2)").arg(QString::fromUtf8(filter.description),
                                QString(filter.patterns).replace(';', ' '));
}

QStringList ToStringList(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items) list << QString::fromStdString(item);
  return list;
}

}  // namespace

Form1::Form1(std::unique_ptr<Theme> theme, const std::string& asset_folder, Seams seams)
    : QWidget(nullptr), seams_(std::move(seams)), asset_folder_(asset_folder) {
  if (!seams_.run_modal) seams_.run_modal = [](QDialog& dialog) { return dialog.exec(); };
  if (!seams_.run_menu) seams_.run_menu = [](QMenu& menu, const QPoint& at) { menu.exec(at); };
  if (!seams_.open_folder)
    seams_.open_folder = [](const QString& folder) {
      return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
  // While a converter runs the window keeps drawing and hears its close box
  // (closeEvent); clicks and keys wait.
  if (!seams_.export_setup.while_waiting)
    seams_.export_setup.while_waiting = [] {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
  logic_ = std::make_unique<FormLogic>(
      std::move(theme), static_cast<FormView&>(*this),
      FormLogic::Seams{seams_.export_setup, seams_.save_sis, seams_.settings_path,
                       seams_.pictures_folder, {}});
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8(Tr(kForm1Caption)));
  // Fixed single border: a close box, no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
  // The menu entry's icon: the program folder's files, else the icon theme's.
  QIcon icon;
  for (const std::string& file : IconFiles(asset_folder)) icon.addFile(FromUtf8Path(file));
  if (icon.isNull()) icon = QIcon::fromTheme(kIconName);
  if (!icon.isNull()) setWindowIcon(icon);
  setAcceptDrops(true);
  // The dialogs' font, as the platform gives it to message boxes; a text
  // that does not fit its box gets its own, narrower or smaller.
  const QFont dialogs = QApplication::font("QMessageBox");
  QtMeasure measure(dialogs);
  const FormFonts fonts = FitFonts(dialogs.pointSizeF(), kBaseDpi, measure);
  setFont(measure.FontFor(fonts.window));
  BuildControls(asset_folder, [&](const std::string& name) { return measure.FontFor(fonts.Of(name)); });
  // The wheel reaches whichever widget Qt picks (the one under the pointer,
  // or one that took it for its own); the logic decides, so every wheel
  // event of the application passes here first.
  qApp->installEventFilter(this);
}

Form1::~Form1() {
  qApp->removeEventFilter(this);
  // The views go with the window, after the theme: stop them listening now.
  for (SurfaceView* view : findChildren<SurfaceView*>()) view->Detach();
}

void Form1::BuildControls(const std::string& asset_folder,
                          const std::function<QFont(const std::string&)>& font_of) {
  // Children are created bottom first: each new widget lies above the ones
  // before it. Labels are painted on the window itself, under everything.
  QGroupBox* frame = nullptr;
  for (const Control& c : Form1Controls(theme(), asset_folder)) {
    QWidget* parent = c.in_frame ? static_cast<QWidget*>(frame) : this;
    const QString text = QString::fromStdString(c.text);
    QWidget* widget = nullptr;
    switch (c.kind) {
      case ControlKind::kLabel: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(c.align == TextAlign::kRightMiddle ? Qt::AlignRight | Qt::AlignVCenter
                                                               : Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(c.wrap);
        widget = label;
        break;
      }
      case ControlKind::kSurface:
        widget = new SurfaceView(*c.surface, parent);
        widget->move(ToQRect(Pixels(c.place)).topLeft());
        for (int p = 1; p <= kPaletteCount; ++p)
          if (c.surface == &theme().screen(p)) {
            // A palette screen: its picture is moved and zoomed in place,
            // with the keys too once it has the focus (FollowSelectedTab
            // puts the selected one in the Tab key's order).
            widget->setToolTip(QString::fromUtf8(Tr(kScreenTooltip)));
            widget->setFocusPolicy(Qt::ClickFocus);
            widget->setContextMenuPolicy(Qt::DefaultContextMenu);
            // Painted as the logic shows it (Phone colours).
            static_cast<SurfaceView*>(widget)->ShowThrough(
                [this](const Surface& surface) -> const Image& { return logic_->Shown(surface); });
            screens_[p - 1] = static_cast<SurfaceView*>(widget);
          }
        break;
      case ControlKind::kFrame:
        frame = new QGroupBox(text, parent);
        // The caption sits on the frame's top line, as on the platform the
        // layout was drawn for; the label inside was placed below that line.
        frame->setStyleSheet(
            "QGroupBox#Frame1 { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
            "QGroupBox#Frame1::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }");
        widget = frame;
        break;
      case ControlKind::kPicture: {
        auto* picture = new QLabel(parent);
        picture->setPixmap(ToPixmap(c.picture));
        widget = picture;
        break;
      }
      case ControlKind::kButton: {
        auto* button = c.wrap ? new WrapButton(text, parent) : new QPushButton(text, parent);
        connect(button, &QPushButton::clicked, this, [this, command = c.command] { logic_->Run(command); });
        widget = button;
        break;
      }
      case ControlKind::kTabStrip:
        tab_strip_ = new TabStrip(parent);
        for (const std::string& caption : c.items) tab_strip_->AddTab(QString::fromStdString(caption));
        // Fires for clicks and for the arrow keys alike: whenever the
        // selection moves.
        connect(tab_strip_, &QTabWidget::currentChanged, this, [this, command = c.command] {
          logic_->Run(command);
          FollowSelectedTab();
        });
        widget = tab_strip_;
        break;
      case ControlKind::kCombo: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(ToStringList(c.items));
        combo->setEditText(text);
        // Typed text stays as typed: not added to the list, not completed (a
        // typed "y" must stay lower case).
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        widget = combo;
        break;
      }
    }
    widget->setObjectName(c.name);
    // Set on every control: inside a style-sheeted widget a label would fall
    // back to the application's font.
    if (c.kind != ControlKind::kSurface) widget->setFont(font_of(c.name));
    if (c.kind != ControlKind::kSurface) widget->setGeometry(ToQRect(Pixels(c.place)));
    if (c.kind != ControlKind::kSurface) by_name_[c.name] = widget;
  }
  lines_ = qobject_cast<QComboBox*>(by_name_.at("Lines"));
  wallpaper_ = qobject_cast<QComboBox*>(by_name_.at("wallpaper"));
  // Every change of either text, typed, chosen from the list or put there
  // by the logic (which ignores its own).
  for (QComboBox* combo : {lines_, wallpaper_})
    connect(combo, &QComboBox::editTextChanged, this, [this] { logic_->OptionsEdited(); });
  // "pWindow" stands for the four screens; only the selected one takes the
  // focus from the Tab key, so the key stops there alone.
  std::vector<QWidget*> order;
  for (const char* name : kFocusOrder) {
    if (std::string_view(name) == "pWindow")
      order.insert(order.end(), screens_.begin(), screens_.end());
    else
      order.push_back(by_name_.at(name));
  }
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  FollowSelectedTab();
}

void Form1::FollowSelectedTab() {
  SurfaceView* selected = SelectedScreen();
  bool had_focus = false;
  for (SurfaceView* screen : screens_) {
    had_focus = had_focus || screen->hasFocus();
    screen->setFocusPolicy(screen == selected ? Qt::StrongFocus : Qt::ClickFocus);
  }
  if (had_focus) selected->setFocus(Qt::OtherFocusReason);
}

void Form1::SelectTab(int index) { tab_strip_->setCurrentIndex(index); }

int Form1::SelectedTabIndex() const { return tab_strip_->currentIndex(); }

std::string Form1::LinesText() const { return lines_->currentText().toStdString(); }
std::string Form1::WallpaperText() const { return wallpaper_->currentText().toStdString(); }

std::string Form1::AskFileToOpen(const OpenDialogRequest& request) {
  // Made afresh each time so its file name starts empty. The desktop's own
  // dialog where the platform offers one (Qt falls back to its own).
  QFileDialog dialog(this, QString::fromUtf8(request.title), FromUtf8Path(request.start_folder));
  dialog.setObjectName("CMDialogBMP");
  dialog.setOption(QFileDialog::DontUseNativeDialog, seams_.qt_file_dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  QStringList filters;
  for (const FileFilter& f : request.filters) filters << FilterText(f);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(request.selected_filter));
  if (seams_.run_modal(dialog) != QDialog::Accepted) return {};
  return Utf8Path(dialog.selectedFiles().value(0));
}

std::string Form1::AskFileToSave(const SaveDialogRequest& request) {
  QFileDialog dialog(this, QString::fromUtf8(request.title), FromUtf8Path(request.start_folder));
  dialog.setObjectName("saveSisAs");
  dialog.setOption(QFileDialog::DontUseNativeDialog, seams_.qt_file_dialog);
  // Qt asks before it replaces a file, and adds the ending to a bare name.
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(FilterText(request.filter));
  dialog.setDefaultSuffix("sis");
  dialog.selectFile(FromUtf8Path(request.file_name));
  if (seams_.run_modal(dialog) != QDialog::Accepted) return {};
  return Utf8Path(dialog.selectedFiles().value(0));
}

CloseAnswer Form1::AskSaveBeforeClose(const std::string& question) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(Tr(kMessageTitle)),
                  QString::fromStdString(question), QMessageBox::NoButton, this);
  box.setObjectName("closeQuestion");
  // Each caption's first letter is its key, as Qt's message boxes take
  // one alone or with Alt.
  auto add = [&box](const char* caption, QMessageBox::ButtonRole role) {
    return box.addButton("&" + QString::fromUtf8(Tr(caption)), role);
  };
  QPushButton* save = add(kCloseSaveCaption, QMessageBox::AcceptRole);
  QPushButton* dont_save = add(kCloseDontSaveCaption, QMessageBox::DestructiveRole);
  QPushButton* cancel = add(kCloseCancelCaption, QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  seams_.run_modal(box);
  if (box.clickedButton() == save) return CloseAnswer::kSave;
  if (box.clickedButton() == dont_save) return CloseAnswer::kDontSave;
  return CloseAnswer::kCancel;
}

void Form1::ImportFile(const QString& path) { logic_->ImportFile(Utf8Path(path)); }

PhoneViewQt& Form1::OpenPhoneView() {
  if (!phone_view_) phone_view_ = std::make_unique<PhoneViewQt>(*logic_, asset_folder_, windowIcon());
  phone_view_->ShowInFront();
  return *phone_view_;
}

void Form1::closeEvent(QCloseEvent* event) {
  if (!logic_->MayClose()) {
    event->ignore();
    return;
  }
  if (phone_view_) phone_view_->close();
  logic_->WindowClosing();
  event->accept();
}

void Form1::SetBusy(bool busy) {
  if (!busy) {
    QApplication::restoreOverrideCursor();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Shown before the work starts, which blocks the event loop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool Form1::AskYesNo(const std::string& question) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(Tr(kMessageTitle)),
                  QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName("question");
  box.setDefaultButton(QMessageBox::No);
  // Qt's own captions are English without its catalogues: ours, with their keys.
  box.button(QMessageBox::Yes)->setText(QString::fromUtf8(Tr("&Yes")));
  box.button(QMessageBox::No)->setText(QString::fromUtf8(Tr("&No")));
  return seams_.run_modal(box) == QMessageBox::Yes;
}

void Form1::SetOptionTexts(const std::string& lines, const std::string& wallpaper) {
  lines_->setCurrentText(QString::fromStdString(lines));
  wallpaper_->setCurrentText(QString::fromStdString(wallpaper));
}

void Form1::ShowMessage(const Message& message) { ShowBox(message, nullptr); }

int Form1::ShowAbout(const AboutBox& about) { return ShowBox(about.message, &about); }

int Form1::ShowBox(const Message& message, const AboutBox* about) {
  QMessageBox box(message.failure ? QMessageBox::Warning : QMessageBox::Information,
                  QString::fromUtf8(Tr(about ? kAboutTitle : kMessageTitle)),
                  QString::fromStdString(message.text), QMessageBox::Ok, this);
  box.setObjectName(about ? "about" : "message");
  box.button(QMessageBox::Ok)->setText(QString::fromUtf8(Tr("OK")));
  // A path or an error can be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The About box shows the program's own icon.
  if (about && !windowIcon().isNull()) box.setIconPixmap(windowIcon().pixmap(48));
  // A tool's own output, behind "Show Details...".
  if (!message.details.empty()) box.setDetailedText(QString::fromStdString(message.details));
  QPushButton* open = nullptr;
  if (!message.open_folder.empty()) {
    open = box.addButton(QString::fromUtf8(Tr("Open Folder")), QMessageBox::ActionRole);
    open->setObjectName("openFolder");
  }
  QComboBox* languages = nullptr;
  if (about) {
    // Below the text, beside the icon: the box's grid leaves that cell free
    // while it has no informative text. Added last, as a setter may lay the
    // box out anew.
    auto* row = new QWidget(&box);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QString::fromUtf8(Tr("&Language:")), row);
    languages = new QComboBox(row);
    languages->setObjectName("language");
    for (const LanguageChoice& choice : about->languages)
      languages->addItem(QString::fromStdString(choice.name), QString::fromStdString(choice.code));
    languages->setCurrentIndex(about->chosen);
    label->setBuddy(languages);
    line->addWidget(label);
    line->addWidget(languages, 1);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
      grid->addWidget(row, 1, 2);
  }
  seams_.run_modal(box);
  if (open && box.clickedButton() == open && !seams_.open_folder(FromUtf8Path(message.open_folder)))
    logic_->FolderNotOpened(message.open_folder);
  return languages ? languages->currentIndex() : -1;
}

QString Form1::DroppedFile(const QMimeData* data, const QPoint& at) const {
  if (!data->hasUrls()) return {};
  std::vector<std::string> items;
  for (const QUrl& url : data->urls()) items.push_back(url.isLocalFile() ? Utf8Path(url.toLocalFile()) : "");
  return FromUtf8Path(FormLogic::DroppedFile(at.x(), at.y(), kBaseDpi, items));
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
  const QString path = DroppedFile(event->mimeData(), event->position().toPoint());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  ImportFile(path);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // This window's own widgets only; the popups it opens are windows of
  // their own.
  if (!widget || (widget != this && !isAncestorOf(widget))) return false;
  if (event->type() == QEvent::Wheel) return RouteWheel(widget, static_cast<QWheelEvent*>(event));
  const bool screen = std::find(screens_.begin(), screens_.end(), widget) != screens_.end();
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const FormKey form_key = FormKeyOf(*key);
    // The shortcuts, before the control with the focus (a combo box's text)
    // takes the key.
    if (logic_->Shortcut(form_key, key->isAutoRepeat())) return true;
    // Then the screen keys, from a screen or the tab strip (its tab bar has
    // the focus); a key the logic leaves goes on to the control, so the tab
    // bar's arrows still change the tab over a sample.
    if (screen || widget == tab_strip_ || widget == tab_strip_->tabBar())
      return logic_->ScreenKey(form_key);
    return false;
  }
  return screen && ScreenEvent(widget, event);
}

bool Form1::RouteWheel(QWidget* receiver, QWheelEvent* event) {
  // A turn the receiver ignores is offered to its parents and comes here
  // again; only a turn handed to a combo box goes on, and asking again about
  // it changes nothing.
  const QPoint at = receiver->mapTo(this, PixelAt(event->position()));
  const char* control = logic_->Wheel(at.x(), at.y(), kBaseDpi, event->angleDelta().y());
  // The control the logic names takes it as its own; nothing else does.
  if (!control) return true;
  QWidget* target = by_name_.at(control);
  return !(receiver == target || target->isAncestorOf(receiver));
}

bool Form1::ScreenEvent(QWidget* screen, QEvent* event) {
  // Positions as the window's client area has them; the logic maps them to
  // the screen's drawn pixels.
  auto at = [&](QPointF p) { return screen->mapTo(this, PixelAt(p)); };
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      const QPoint p = at(mouse->position());
      logic_->ScreenPress(p.x(), p.y(), kBaseDpi);
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton)) return false;
      const QPoint p = at(mouse->position());
      logic_->ScreenDrag(p.x(), p.y(), kBaseDpi);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      logic_->ScreenRelease();
      return true;
    case QEvent::ContextMenu: {
      // The platform makes one of the Menu key too, just before the key's
      // press, which opens the menu through the logic (ScreenKey): that one
      // goes unused, so the menu opens once.
      const auto* menu = static_cast<QContextMenuEvent*>(event);
      if (menu->reason() != QContextMenuEvent::Keyboard) RunScreenMenu(menu->globalPos());
      return true;
    }
    default:
      return false;
  }
}

void Form1::ShowScreenMenu() {
  QWidget* screen = SelectedScreen();
  RunScreenMenu(screen->mapToGlobal(screen->rect().center()));
}

void Form1::RunScreenMenu(const QPoint& at) {
  QMenu menu(this);
  menu.setObjectName("placeMenu");
  const bool placeable = logic_->ScreenPlaceable();
  for (const PlaceMenuEntry& entry : kPlaceMenu) {
    QAction* action = menu.addAction(QString::fromStdString(MenuText(entry)));
    action->setEnabled(placeable);
    connect(action, &QAction::triggered, this, [this, mode = entry.mode] { logic_->ScreenMenu(mode); });
  }
  // Undo and redo, the display choices, the phone view and Save SIS as,
  // each group after a separator and each entry with its shortcut beside it.
  for (const ViewMenuEntry& entry : kViewMenu) {
    if (entry.separator_before) menu.addSeparator();
    QAction* action = menu.addAction(QString::fromStdString(MenuText(entry)));
    action->setCheckable(entry.checkable);
    action->setChecked(logic_->ViewActionChecked(entry.action));
    action->setEnabled(logic_->ViewActionEnabled(entry.action));
    connect(action, &QAction::triggered, this,
            [this, view_action = entry.action] { logic_->RunViewAction(view_action); });
  }
  seams_.run_menu(menu, at);
}

bool UseQtTranslations() {
  static QTranslator* qt = nullptr;
  if (qt) {
    QCoreApplication::removeTranslator(qt);
    delete qt;
    qt = nullptr;
  }
  const std::string code = LanguageInEffect();
  if (code == "en") return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(QString::fromStdString(code)), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  qt = translator.release();
  QCoreApplication::installTranslator(qt);
  return true;
}

}  // namespace sz
