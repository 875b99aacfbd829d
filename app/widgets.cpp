#include "app/widgets.h"

#include <bit>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace sz {

FormKey FormKeyOf(const QKeyEvent& event) {
  // A key of the number pad counts as its label. The modifiers held must be
  // exactly those named: Alt (or AltGr) or Meta with a key is no key of ours.
  const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
  struct Binding {
    int key;
    Qt::KeyboardModifiers held;
    FormKey form_key;
  };
  // Shift+Tab arrives as Backtab, with Ctrl too.
  static const Binding kBindings[] = {
      {Qt::Key_G, ctrl, FormKey::kCtrlG},
      {Qt::Key_L, ctrl, FormKey::kCtrlL},
      {Qt::Key_P, ctrl, FormKey::kCtrlP},
      {Qt::Key_O, ctrl, FormKey::kCtrlO},
      {Qt::Key_S, ctrl, FormKey::kCtrlS},
      {Qt::Key_S, ctrl | shift, FormKey::kCtrlShiftS},
      {Qt::Key_Z, ctrl, FormKey::kCtrlZ},
      {Qt::Key_Z, ctrl | shift, FormKey::kCtrlShiftZ},
      {Qt::Key_Y, ctrl, FormKey::kCtrlY},
      {Qt::Key_Q, ctrl, FormKey::kCtrlQ},
      {Qt::Key_0, ctrl, FormKey::kCtrl0},
      {Qt::Key_Tab, ctrl, FormKey::kCtrlTab},
      {Qt::Key_PageDown, ctrl, FormKey::kCtrlTab},
      {Qt::Key_Tab, ctrl | shift, FormKey::kCtrlShiftTab},
      {Qt::Key_Backtab, ctrl | shift, FormKey::kCtrlShiftTab},
      {Qt::Key_PageUp, ctrl, FormKey::kCtrlShiftTab},
      {Qt::Key_Left, {}, FormKey::kLeft},
      {Qt::Key_Right, {}, FormKey::kRight},
      {Qt::Key_Up, {}, FormKey::kUp},
      {Qt::Key_Down, {}, FormKey::kDown},
      {Qt::Key_Left, shift, FormKey::kShiftLeft},
      {Qt::Key_Right, shift, FormKey::kShiftRight},
      {Qt::Key_Up, shift, FormKey::kShiftUp},
      {Qt::Key_Down, shift, FormKey::kShiftDown},
      {Qt::Key_Menu, {}, FormKey::kMenu},
      {Qt::Key_F10, shift, FormKey::kMenu},
      {Qt::Key_F1, {}, FormKey::kF1},
  };
  for (const Binding& b : kBindings)
    if (event.key() == b.key && held == b.held) return b.form_key;
  // The plus and minus keys whatever is held: the plus key needs Shift on
  // many layouts.
  switch (event.key()) {
    case Qt::Key_Plus:
      return FormKey::kPlus;
    case Qt::Key_Minus:
      return FormKey::kMinus;
    case Qt::Key_Equal:
      return FormKey::kEquals;
    default:
      return FormKey::kOther;
  }
}

static_assert(std::endian::native == std::endian::little,
              "WrapImage reads 0x00BBGGRR words as R, G, B, X bytes");

QImage WrapImage(const Image& image) {
  if (image.empty()) return QImage();
  return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                static_cast<qsizetype>(image.stride) * 4, QImage::Format_RGBX8888);
}

QImage CopyImage(const Image& image) { return WrapImage(image).copy(); }

SurfaceView::SurfaceView(Surface& surface, QWidget* parent) : QWidget(parent), surface_(&surface) {
  resize(surface.outer_width(), surface.outer_height());
  // The view paints every pixel itself: no background fill first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  surface.listener = [this](Surface& s, Surface::Event e) {
    switch (e) {
      case Surface::Event::kRefresh:
        update();
        break;
      case Surface::Event::kBringToFront:
        raise();
        break;
      case Surface::Event::kResize:
        resize(s.outer_width(), s.outer_height());
        update();
        break;
    }
  };
}

SurfaceView::~SurfaceView() { Detach(); }

void SurfaceView::Detach() {
  if (surface_) surface_->listener = nullptr;
  surface_ = nullptr;
}

void SurfaceView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The flat frame: one pixel all round, black, or the highlight colour
  // while the view has the focus; the drawable area inside it.
  painter.fillRect(rect(), hasFocus() ? palette().color(QPalette::Highlight) : QColor(Qt::black));
  QRect inside = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(inside, Qt::white);
  if (!surface_) return;
  // Always the drawn image as it is now (or as it is shown): what was drawn
  // survives repaints, whether or not it was refreshed yet.
  painter.drawImage(inside.topLeft(), WrapImage(shown_ ? shown_(*surface_) : surface_->drawn()));
}

WrapButton::WrapButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void WrapButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  QString caption = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  // The caption, centred and wrapped at word boundaries inside the bevel.
  QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  if (isDown()) {
    label.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                    style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
  }
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
  painter.drawText(label, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}

TabStrip::TabStrip(QWidget* parent) : QTabWidget(parent) {
  auto* bar = new CompactTabBar(this);
  bar->setExpanding(false);
  bar->setUsesScrollButtons(false);
  bar->setElideMode(Qt::ElideNone);
  bar->setDrawBase(false);
  setTabBar(bar);
  setDocumentMode(false);
}

void TabStrip::AddTab(const QString& caption) { addTab(new QWidget(this), caption); }

QSize TabStrip::CompactTabBar::tabSizeHint(int index) const {
  QSize hint = QTabBar::tabSizeHint(index);
  // The caption plus a little room each side, as the platform's tab strip
  // draws them; the style's own padding is wider and would overflow.
  hint.setWidth(fontMetrics().horizontalAdvance(tabText(index)) + kTabMargins);
  return hint;
}

void TabStrip::CompactTabBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  auto draw_tab = [&](int index) {
    QStyleOptionTab option;
    initStyleOption(&option, index);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    // Unselected tabs sit lower than the selected one; their captions too.
    QRect label = option.rect;
    if (index != currentIndex())
      label.translate(0, style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, &option, this));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(label, Qt::AlignCenter | Qt::TextShowMnemonic, caption);
    if (index == currentIndex() && hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = fontMetrics()
                       .boundingRect(label, Qt::AlignCenter, caption)
                       .adjusted(-2, 0, 2, 0);
      painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  };
  // The selected tab last: it overlaps its neighbours.
  for (int i = 0; i < count(); ++i)
    if (i != currentIndex()) draw_tab(i);
  if (currentIndex() >= 0) draw_tab(currentIndex());
}

}  // namespace sz
