// The Qt window built in Russian: its captions, tabs, tooltip, screen menu
// and close question show the catalogue's Cyrillic texts, not English.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/form1.h"
#include "pictures/bmp_write.h"
#include "tests/support/languages.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz {
namespace {

bool Cyrillic(const QString& text) { return test::HasCyrillic(text.toStdString()); }

TEST(LanguageWindowTest, BuiltInRussianTheWindowShowsCyrillic) {
  test::InLanguage russian("ru");
  test::TempFolder scratch;
  const std::string picture = scratch / "p.bmp";
  ASSERT_TRUE(SaveBmp24(picture, Image::Make(176, 208, Rgb(10, 120, 200)), nullptr));
  std::vector<QString> menu;
  QStringList close_buttons;
  QString close_text;
  Form1::Seams seams;
  seams.run_menu = [&](QMenu& shown, const QPoint&) {
    for (QAction* action : shown.actions())
      if (!action->isSeparator()) menu.push_back(action->text());
  };
  seams.run_modal = [&](QDialog& dialog) {
    if (dialog.objectName() == "closeQuestion") {
      auto& box = static_cast<QMessageBox&>(dialog);
      close_text = box.text();
      for (QAbstractButton* button : box.buttons()) close_buttons << button->text();
    }
    return int(QDialog::Rejected);  // the close question: nothing clicked, so Cancel
  };
  Form1 form(test::LoadTheme(scratch.path()), std::string(SZ_ASSET_DIR) + "/", seams);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // "Save SIS" keeps its name in every language.
  for (const char* name : {"Command1", "test"}) {
    auto* button = form.findChild<QPushButton*>(name);
    ASSERT_TRUE(button) << name;
    EXPECT_TRUE(Cyrillic(button->text())) << name << ": " << button->text().toStdString();
  }
  for (const char* name : {"Label1", "Label3"}) {
    auto* label = form.findChild<QLabel*>(name);
    ASSERT_TRUE(label) << name;
    EXPECT_TRUE(Cyrillic(label->text())) << name << ": " << label->text().toStdString();
  }
  auto* frame = form.findChild<QGroupBox*>("Frame1");
  ASSERT_TRUE(frame);
  EXPECT_TRUE(Cyrillic(frame->title())) << frame->title().toStdString();
  auto* tabs = form.findChild<QTabWidget*>("TabStrip1");
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->count(), 4);
  for (int i = 0; i < tabs->count(); ++i)
    EXPECT_TRUE(Cyrillic(tabs->tabText(i))) << i << ": " << tabs->tabText(i).toStdString();
  QWidget* screen = form.childAt(16 + 89, 40 + 111);
  ASSERT_TRUE(screen);
  EXPECT_TRUE(Cyrillic(screen->toolTip()));

  QContextMenuEvent right_click(QContextMenuEvent::Mouse, QPoint(20, 20), screen->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(screen, &right_click);
  ASSERT_EQ(menu.size(), kPlaceMenu.size() + kViewMenu.size());
  for (const QString& entry : menu) EXPECT_TRUE(Cyrillic(entry)) << entry.toStdString();
  EXPECT_TRUE(menu[kPlaceMenu.size()].endsWith("\tCtrl+Z")) << menu[kPlaceMenu.size()].toStdString();

  // A change no save wrote, then the close box: the question and its
  // buttons but "Save SIS" in Russian, and the window stays.
  form.ImportFile(QString::fromStdString(picture));
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(Cyrillic(close_text)) << close_text.toStdString();
  ASSERT_EQ(close_buttons.size(), 3);
  EXPECT_EQ(close_buttons.count("&Save SIS"), 1) << close_buttons.join(", ").toStdString();
  for (const QString& caption : close_buttons)
    if (caption != "&Save SIS") EXPECT_TRUE(Cyrillic(caption)) << caption.toStdString();
}

// Qt's own texts (a standard button's, its file dialog's) follow the
// window's language, from Qt's translations, and back to English.
TEST(LanguageWindowTest, QtsOwnTextsFollowTheLanguage) {
  auto cancel_text = [] {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text().remove('&');
  };
  {
    test::InLanguage german("de");
    ASSERT_TRUE(UseQtTranslations()) << "Qt's German translations (qt6-translations-l10n)";
    EXPECT_EQ(cancel_text(), "Abbrechen");
  }
  EXPECT_FALSE(UseQtTranslations());
  EXPECT_EQ(cancel_text(), "Cancel");
}

}  // namespace
}  // namespace sz
