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
  if ((event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    switch (event.key()) {
      case Qt::Key_G:
        return FormKey::kCtrlG;
      case Qt::Key_L:
        return FormKey::kCtrlL;
      case Qt::Key_P:
        return FormKey::kCtrlP;
    }
  }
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
  // The flat frame: one black pixel all round; the drawable area inside it.
  painter.fillRect(rect(), Qt::black);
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
