// The palette screens' own events: drag, wheel, + and -, the context menu
// and the tooltip, each reaching the placement of the selected palette.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "app/form1.h"
#include "editor/commands.h"
#include "editor/placement.h"
#include "pictures/bmp_write.h"
#include "raster/phone_colours.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

class PlaceWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    Image img = Image::Make(400, 300);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) img.At(x, y) = Rgb(x / 2, y, (x + y) & 0xFF);
    picture_ = dir_ / "p.bmp";
    ASSERT_TRUE(SaveBmp24(picture_, img, nullptr));
    Error err;
    auto theme = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
    ASSERT_TRUE(theme) << err.message;
    theme->work_folder = dir_.path();
    Form1::Seams seams;
    seams.run_modal = [this](QDialog&) {
      ++dialogs_;
      return int(QDialog::Rejected);
    };
    seams.run_menu = [this](QMenu& menu, const QPoint&) {
      for (QAction* action : menu.actions()) {
        menu_.push_back(action->text().toStdString());
        enabled_ = action->isEnabled();
        disabled_ += enabled_ ? 0 : 1;
        if (action->isChecked()) checked_.push_back(action->text().toStdString());
        if (action->text().toStdString() == choose_) action->trigger();
      }
    };
    form_ = std::make_unique<Form1>(std::move(theme), std::string(SZ_ASSET_DIR) + "/", seams);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  // The view of the selected palette's screen: the one in front.
  SurfaceView* Screen(int palette) {
    for (SurfaceView* view : form_->findChildren<SurfaceView*>())
      if (&view->surface() == &form_->theme().screen(palette)) return view;
    return nullptr;
  }
  // Mouse events at drawn pixel (x, y): the view's frame is one pixel.
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    const QPointF at(x + 1, y + 1);
    QMouseEvent event(type, at, Screen(1)->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(Screen(1), &event);
  }
  const Placement& Placed() { return form_->theme().placed(1).placement(); }

  test::TempFolder dir_;
  std::string picture_;
  std::unique_ptr<Form1> form_;
  int dialogs_ = 0;
  std::vector<std::string> menu_;
  std::string choose_;
  bool enabled_ = false;
  int disabled_ = 0;
  std::vector<std::string> checked_;
};

TEST_F(PlaceWindowTest, DragWheelKeysAndMenuPlaceTheSelectedPicture) {
  EXPECT_EQ(Screen(1)->toolTip().toStdString(), kScreenTooltip);
  // A sample screen has nothing to place, and nothing was done to undo or
  // redo: the menu shows, those entries disabled.
  QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(20, 20));
  QApplication::sendEvent(Screen(1), &menu_event);
  EXPECT_TRUE(enabled_) << "the last entry, About, is always there";
  ASSERT_EQ(menu_.size(), 15u);
  EXPECT_EQ(menu_[0], "Actual size (top-left)");
  EXPECT_EQ(disabled_, 4 + 2);

  form_->ImportFile(QString::fromStdString(picture_));
  ASSERT_EQ(dialogs_, 0);
  Mouse(QEvent::MouseButtonPress, 60, 50, Qt::LeftButton);
  Mouse(QEvent::MouseMove, 50, 45, Qt::LeftButton);
  Mouse(QEvent::MouseMove, 40, 40, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, 40, 40, Qt::NoButton);
  EXPECT_EQ(Placed(), (Placement{20, 10, 1}));
  Mouse(QEvent::MouseMove, 0, 0, Qt::NoButton);  // no button: no drag
  EXPECT_EQ(Placed(), (Placement{20, 10, 1}));

  const QPointF at(41, 31);
  QWheelEvent wheel(at, Screen(1)->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Screen(1), &wheel);
  EXPECT_EQ(Placed(), Zoomed({20, 10, 1}, kZoomStep, 40, 30, 400, 300));
  QTest::keyClick(Screen(1), Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(Placed().scale, 1);

  choose_ = "Fill the screen";
  disabled_ = 0;
  QApplication::sendEvent(Screen(1), &menu_event);
  EXPECT_EQ(disabled_, 1) << "Redo alone: nothing was undone";
  EXPECT_EQ(Placed(), PlacementFor(PlaceMode::kFill, 400, 300));
  const Image filled = form_->theme().screen(1).drawn();

  // The placement stays with its palette across tabs.
  auto* tabs = form_->findChild<QTabWidget*>("TabStrip1");
  tabs->setCurrentIndex(2);
  tabs->setCurrentIndex(0);
  EXPECT_EQ(Placed(), PlacementFor(PlaceMode::kFill, 400, 300));
  EXPECT_TRUE(test::SameImage(form_->theme().screen(1).drawn(), filled));
  EXPECT_EQ(dialogs_, 0) << "no message along the way";
}

// The wheel acts where the pointer is, as the form logic decides: over the
// screen it zooms even while a combo box has the focus, over a combo box that
// box steps through its list, and over the tabs it does nothing.
TEST_F(PlaceWindowTest, WheelActsWhereThePointerIs) {
  form_->ImportFile(QString::fromStdString(picture_));
  auto* wallpaper = form_->findChild<QComboBox*>("wallpaper");
  auto* tabs = form_->findChild<QTabWidget*>("TabStrip1");
  ASSERT_TRUE(wallpaper && tabs);
  auto turn = [](QWidget* widget, QPoint at, int delta) {
    QWheelEvent wheel(at, widget->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
  };
  wallpaper->setFocus();
  turn(Screen(1), QPoint(41, 31), 120);
  EXPECT_EQ(Placed(), Zoomed({0, 0, 1}, kZoomStep, 40, 30, 400, 300));
  EXPECT_EQ(wallpaper->currentText(), "1");

  turn(tabs->tabBar(), tabs->tabBar()->tabRect(1).center(), -120);
  EXPECT_EQ(tabs->currentIndex(), 0);

  turn(wallpaper, QPoint(5, 5), -120);
  EXPECT_EQ(wallpaper->currentText(), "2");
  EXPECT_EQ(Placed(), Zoomed({0, 0, 1}, kZoomStep, 40, 30, 400, 300));
  EXPECT_EQ(dialogs_, 0);
}

// The screen's menu goes on with undo and redo, the display choices,
// checked while on, the phone view and Save SIS as, each group after a
// separator and each entry showing its shortcut. The
// shortcuts work wherever the focus is, a combo box's text included, which
// keeps its text; the screen shows the phone's colours or the 24-bit picture
// as chosen, and never changes its pixels for it.
TEST_F(PlaceWindowTest, DisplayChoicesFromTheMenuOrTheirKeysAnywhere) {
  form_->ImportFile(QString::fromStdString(picture_));
  auto rendered = [&] {
    QImage shot = Screen(1)->grab(QRect(1, 1, kScreenWidth, kScreenHeight)).toImage();
    Image image = Image::Make(shot.width(), shot.height());
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb c = shot.pixel(x, y);
        image.At(x, y) = Rgb(qRed(c), qGreen(c), qBlue(c));
      }
    return image;
  };
  const Image drawn = form_->theme().screen(1).drawn();
  Image phone = drawn;
  ToPhoneColours(drawn, &phone);
  ASSERT_FALSE(test::SameImage(phone, drawn)) << "the picture has colours the phone lacks";

  QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(20, 20));
  QApplication::sendEvent(Screen(1), &menu_event);
  // Separators show as entries without a caption.
  EXPECT_EQ(menu_, (std::vector<std::string>{
                       "Actual size (top-left)", "Fill the screen", "Fit the whole picture", "Centre",
                       "", "Undo\tCtrl+Z", "Redo\tCtrl+Y",
                       "", "Phone colours\tCtrl+L", "Smooth gradients\tCtrl+G", "Phone view\tCtrl+P",
                       "", "Save SIS as...\tCtrl+Shift+S", "", "About Skinwright Zorb\tF1"}));
  EXPECT_EQ(checked_, (std::vector<std::string>{"Phone colours\tCtrl+L"}));
  EXPECT_TRUE(test::SameImage(rendered(), phone));

  choose_ = "Phone colours\tCtrl+L";
  QApplication::sendEvent(Screen(1), &menu_event);
  EXPECT_TRUE(test::SameImage(rendered(), drawn));
  choose_.clear();

  auto* lines = form_->findChild<QComboBox*>("Lines");
  ASSERT_TRUE(lines);
  lines->setFocus();
  lines->lineEdit()->setCursorPosition(0);
  for (Qt::Key key : {Qt::Key_L, Qt::Key_G})
    QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
  EXPECT_EQ(lines->currentText(), "Y") << "the keys went to the window, not the text";
  EXPECT_TRUE(form_->options().dither());
  // Composed again dithered: every picture pixel is one the phone shows as
  // it is, and the screen shows the phone's colours again.
  const Image dithered_drawn = form_->theme().screen(1).drawn();
  ASSERT_FALSE(test::SameImage(dithered_drawn, drawn)) << "dithering changed the screen";
  Image dithered_phone = dithered_drawn;
  ToPhoneColours(dithered_drawn, &dithered_phone);
  EXPECT_TRUE(test::SameImage(rendered(), dithered_phone));
  menu_.clear();
  checked_.clear();
  QApplication::sendEvent(Screen(1), &menu_event);
  EXPECT_EQ(checked_,
            (std::vector<std::string>{"Phone colours\tCtrl+L", "Smooth gradients\tCtrl+G"}));
  // The screen was composed again with the choice.
  Error err;
  auto twin = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
  ASSERT_TRUE(twin) << err.message;
  TextOptions dithered;
  dithered.dither_on = true;
  ASSERT_TRUE(ImportPicture(*twin, 1, picture_, dithered, &err)) << err.message;
  ASSERT_TRUE(PlacePicture(*twin, 1, Placement{}, dithered, &err)) << err.message;
  EXPECT_TRUE(test::SameImage(form_->theme().screen(1).drawn(), twin->screen(1).drawn()));
  EXPECT_EQ(dialogs_, 0);
}

}  // namespace
}  // namespace sz
