// The phone view's Qt window: it opens over the main window's theme, shows
// the selected screen in the phone's colours, follows a tab switch, comes to
// the front when opened again and closes with the main window. What it
// draws and decides is checked in form_tests.
#include "app/form1.h"

#include <gtest/gtest.h>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "raster/phone_colours.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";

// The screen the window shows at `screen_rect`, one pixel per block.
Image ShownScreen(QWidget& window, const PhoneViewGeometry& g) {
  const QImage shot = window.grab().toImage();
  Image image = Image::Make(kScreenWidth, kScreenHeight);
  const PixelRect s = g.screen_rects[0];
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const QRgb c = shot.pixel(s.left + x * g.zoom, s.top + y * g.zoom);
      image.At(x, y) = Rgb(qRed(c), qGreen(c), qBlue(c));
    }
  return image;
}

Image InPhoneColours(const Image& image) {
  Image out = image;
  ToPhoneColours(image, &out);
  return out;
}

TEST(PhoneViewWindowTest, OpensShowsTheSelectedScreenFollowsTabsAndClosesWithTheMainWindow) {
  test::TempFolder work;
  Error err;
  auto theme = Theme::Load(kAssets, &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  Form1 form(std::move(theme), kAssets);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  PhoneViewQt& phone = form.OpenPhoneView();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&phone));
  EXPECT_EQ(phone.windowTitle(), "Phone view");
  EXPECT_TRUE(phone.isWindow());
  phone.resize(500, 700);
  QTest::qWait(0);
  PhoneViewGeometry g = phone.view().Geometry();
  EXPECT_EQ(g.zoom, 2);
  // Phone colours are on by default.
  EXPECT_TRUE(test::SameImage(ShownScreen(phone, g), InPhoneColours(form.theme().screen(1).drawn())));

  auto* tabs = form.findChild<QTabWidget*>("TabStrip1");
  ASSERT_TRUE(tabs);
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
  ASSERT_EQ(form.SelectedPalette(), 3);
  EXPECT_TRUE(test::SameImage(ShownScreen(phone, g), InPhoneColours(form.theme().screen(3).drawn())));

  // Opened again: the same window, shown again.
  phone.hide();
  EXPECT_EQ(&form.OpenPhoneView(), &phone);
  EXPECT_TRUE(phone.isVisible());

  form.close();
  EXPECT_FALSE(phone.isVisible());
}

}  // namespace
}  // namespace sz
