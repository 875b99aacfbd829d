// Small widgets the window is built from. Only the window knows Qt; these
// show core objects and forward nothing but clicks.
#pragma once

#include <functional>

#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "app/form_logic.h"
#include "raster/image.h"
#include "pictures/surface.h"

namespace sz {

// A view of `image` without copying: valid while the image lives unchanged.
// Colour (0x00BBGGRR) is byte-for-byte RGBX on a little-endian machine.
QImage WrapImage(const Image& image);
// A deep copy, for pictures that outlive the image (icon, credits).
QImage CopyImage(const Image& image);

// Qt's key codes as the form logic names them (FormKey), by the key's
// label, with exactly the modifiers FormKey names: Ctrl+S only without Alt
// and Shift, Ctrl+Shift+S without Alt, an arrow alone or with Shift alone.
FormKey FormKeyOf(const QKeyEvent& event);

// Shows one picture surface: a one-pixel flat frame around the surface's drawn
// image, at the surface's outer size; the frame takes the highlight colour
// while the view has the focus, and the drawn pixels never change for it. Listens to the surface: repaints on
// Refresh, raises itself on BringToFront, resizes on Resize. The surface must
// outlive the view, or be detached first (Detach).
class SurfaceView : public QWidget {
  Q_OBJECT

 public:
  SurfaceView(Surface& surface, QWidget* parent);
  ~SurfaceView() override;

  Surface& surface() const { return *surface_; }
  // Stops listening; the view shows nothing from then on.
  void Detach();
  // What the view paints for its surface from now on (FormLogic::Shown):
  // by default the drawn image itself.
  void ShowThrough(std::function<const Image&(const Surface&)> shown) { shown_ = std::move(shown); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Surface* surface_;
  std::function<const Image&(const Surface&)> shown_;
};

// A push button whose caption wraps onto several lines, as the platform's
// buttons do, so a long caption fits a narrow button. text() is the caption.
class WrapButton : public QPushButton {
  Q_OBJECT

 public:
  WrapButton(const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A tab strip: tabs over a framed panel. The panel stays empty; whatever the
// selected tab stands for lies above it in the window's stacking order. Tabs
// are as wide as their captions need (plus kTabMargins), so four fit the
// strip without scroll arrows.
class TabStrip : public QTabWidget {
  Q_OBJECT

 public:
  explicit TabStrip(QWidget* parent);
  // Adds a tab with an empty page.
  void AddTab(const QString& caption);

 private:
  class CompactTabBar : public QTabBar {
   public:
    explicit CompactTabBar(QWidget* parent) : QTabBar(parent) {}

   protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    // The style's tab shapes with our own captions: the style would inset the
    // caption by its own, wider padding and clip it.
    void paintEvent(QPaintEvent* event) override;
  };
};

}  // namespace sz
