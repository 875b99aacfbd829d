// The phone view on Qt: a resizable top-level window that blits what
// app/phone_view.h composes and hands it every event. It decides nothing.
#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QMenu>
#include <QWidget>

#include "app/phone_view.h"

namespace sz {

class PhoneViewQt : public QWidget, private PhoneViewWindow {
  Q_OBJECT

 public:
  // Seams for tests; the defaults are what the program uses.
  struct Seams {
    // Shows a modal dialog (a message box). Default: exec().
    std::function<int(QDialog&)> run_modal;
    // Shows the context menu at a global position, returning once it
    // closed. Default: exec().
    std::function<void(QMenu&, const QPoint&)> run_menu;
  };

  // Over `logic`'s theme, which must outlive the window; `asset_folder`
  // holds the phone layout. Made hidden, at the size it opens at.
  PhoneViewQt(FormLogic& logic, const std::string& asset_folder, const QIcon& icon, Seams seams);
  PhoneViewQt(FormLogic& logic, const std::string& asset_folder, const QIcon& icon)
      : PhoneViewQt(logic, asset_folder, icon, Seams()) {}

  PhoneView& view() { return view_; }
  // Shows the window, or brings it to the front when it shows already.
  void ShowInFront();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // PhoneViewWindow
  void Repaint() override { update(); }
  void ShowMessage(const Message& message) override;

  // A point of the widget in the device pixels the view composes in.
  PixelPoint DevicePoint(QPointF at) const;

  Seams seams_;
  PhoneView view_;
};

}  // namespace sz
