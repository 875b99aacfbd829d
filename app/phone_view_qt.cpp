/*
 * Adapts one Qt widget to the view it owns: events go in as single calls, and the view answers
 * through Repaint() and ShowMessage(). Qt measures in logical units while the view works in device
 * pixels, so sizes and points are multiplied by the device pixel ratio on the way in, and the
 * finished picture is tagged with that ratio on the way out. Painting passes the current size on
 * before it asks for the picture.
 */
#include "app/phone_view_qt.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include "app/widgets.h"
#include "os/translate.h"

namespace sz {
namespace {


}  // namespace

PhoneViewQt::PhoneViewQt(FormLogic& logic, const std::string& asset_folder, const QIcon& icon,
                         Seams seams)
    : QWidget(nullptr), seams_(std::move(seams)), view_(logic, *this, asset_folder) {
  // Each seam is filled on its own, so a caller may replace just one; calling an empty
  // std::function would throw.
  if (!seams_.run_modal) seams_.run_modal = [](QDialog& dialog) { return dialog.exec(); };
  if (!seams_.run_menu) seams_.run_menu = [](QMenu& menu, const QPoint& at) { menu.exec(at); };
  setObjectName("PhoneView");
  setWindowTitle(QString::fromUtf8(Tr(kPhoneViewTitle)));
  setWindowIcon(icon);
  setToolTip(QString::fromUtf8(Tr(kPhoneViewTooltip)));
  setFocusPolicy(Qt::StrongFocus);
  // The view paints every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 160);
  // The phone at its start zoom, when the desktop has room for it.
  const PixelSize preferred = view_.PreferredClientSize();
  QSize size(preferred.width, preferred.height);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const double ratio = screen->devicePixelRatio();
    // Device pixels to logical units, rounded up so the start zoom still fits: 401 pixels at ratio
    // 1.5 give 267.3, so 268.
    size = QSize(int(std::ceil(size.width() / ratio)), int(std::ceil(size.height() / ratio)));
    size = size.boundedTo(screen->availableSize() * 9 / 10);
  }
  resize(size);
}

void PhoneViewQt::ShowInFront() {
  show();
  // show() leaves a minimized window minimized, and raise() doesn't restore it.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

PixelPoint PhoneViewQt::DevicePoint(QPointF at) const {
  const double ratio = devicePixelRatioF();
  // Floor, not a cast: a drag can leave the widget, and -0.5 must become -1, not pixel 0 inside
  // it.
  return {int(std::floor(at.x() * ratio)), int(std::floor(at.y() * ratio))};
}

void PhoneViewQt::resizeEvent(QResizeEvent*) {
  // Composed in device pixels, so each screen pixel stays a whole block on a
  // scaled desktop too.
  const double ratio = devicePixelRatioF();
  view_.SetClientSize({int(std::lround(width() * ratio)), int(std::lround(height() * ratio))});
}

void PhoneViewQt::paintEvent(QPaintEvent*) {
  // The size may have changed with the screen's scale since the last resize.
  resizeEvent(nullptr);
  QImage picture = WrapImage(view_.Picture());
  // Without the ratio Qt would enlarge the picture: at 1.5, 600 pixels must cover 400 logical
  // units.
  picture.setDevicePixelRatio(devicePixelRatioF());
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), picture);
}

void PhoneViewQt::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  view_.Press(DevicePoint(event->position()));
}

void PhoneViewQt::mouseMoveEvent(QMouseEvent* event) {
  // A move event's button() is always NoButton, so the held buttons are tested.
  if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  view_.Drag(DevicePoint(event->position()));
}

void PhoneViewQt::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  view_.Release();
}

void PhoneViewQt::wheelEvent(QWheelEvent* event) {
  view_.Wheel(DevicePoint(event->position()), event->angleDelta().y(),
              event->modifiers() & Qt::ControlModifier);
  event->accept();
}

void PhoneViewQt::keyPressEvent(QKeyEvent* event) {
  if (!view_.Key(FormKeyOf(*event))) QWidget::keyPressEvent(event);
}

void PhoneViewQt::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.setObjectName("phoneViewMenu");
  for (const PhoneViewMenuEntry& entry : view_.Menu()) {
    if (entry.separator_before) menu.addSeparator();
    QAction* action = menu.addAction(QString::fromStdString(entry.caption));
    // Must come first: setChecked() has no effect on an action that isn't checkable.
    action->setCheckable(true);
    action->setChecked(entry.checked);
    // `entry` is captured by copy because the list from Menu() is gone once the loop ends, before
    // the menu runs.
    connect(action, &QAction::triggered, this, [this, entry] { view_.Run(entry); });
  }
  seams_.run_menu(menu, event->globalPos());
}

void PhoneViewQt::ShowMessage(const Message& message) {
  QMessageBox box(message.failure ? QMessageBox::Warning : QMessageBox::Information,
                  QString::fromUtf8(Tr(kMessageTitle)), QString::fromStdString(message.text),
                  QMessageBox::Ok, this);
  box.setObjectName("message");
  box.button(QMessageBox::Ok)->setText(QString::fromUtf8(Tr("OK")));
  seams_.run_modal(box);
}

}  // namespace sz
