// Every caption the Qt window shows fits its control whole, in every
// language the build has a catalogue for, in the font the control got and
// no smaller than FitFonts' floor: labels (the wrapped credits up to the
// picture that covers their last rows), button captions inside the bevel,
// the frame's caption on its top line, the tabs side by side inside the
// strip, the combo boxes' texts in their fields. The texts are read from the
// widgets, so whatever the window shows is checked.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/form1.h"
#include "tests/support/languages.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz {
namespace {

// One line per caption that does not fit: language, control, text, why.
class CaptionCheck {
 public:
  explicit CaptionCheck(std::string language) : language_(std::move(language)) {}
  const std::vector<std::string>& problems() const { return problems_; }

  // Every captioned control among `form`'s children.
  void Check(QWidget& form) {
    for (QWidget* w : form.findChildren<QWidget*>()) {
      if (auto* label = qobject_cast<QLabel*>(w)) CheckLabel(*label);
      if (auto* button = qobject_cast<QPushButton*>(w)) CheckButton(*button);
      if (auto* frame = qobject_cast<QGroupBox*>(w)) CheckFrame(*frame);
      if (auto* tabs = qobject_cast<QTabWidget*>(w)) CheckTabs(*tabs);
      if (auto* combo = qobject_cast<QComboBox*>(w)) CheckCombo(*combo);
    }
  }

 private:
  void Fail(const QWidget& w, const QString& text, const std::string& why) {
    problems_.push_back(language_ + " " + w.objectName().toStdString() + " \"" +
                        text.toStdString() + "\": " + why);
  }
  static std::string Size(QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); }
  // The font, and `needed` inside `room`.
  void Fits(const QWidget& w, const QString& text, QSize needed, QSize room) {
    const QFont& font = w.font();
    if (font.pointSizeF() < kFontFloor.points ||
        (font.stretch() != QFont::AnyStretch && font.stretch() < kFontFloor.stretch))
      Fail(w, text, "font " + std::to_string(font.pointSizeF()) + " pt at " +
                        std::to_string(font.stretch()) + " % is below the floor");
    if (needed.width() > room.width() || needed.height() > room.height())
      Fail(w, text, "needs " + Size(needed) + " pixels, has " + Size(room));
  }
  // How much of `w` shows: its height up to the first sibling stacked above
  // it that covers its lower part (the credits picture over the credits).
  static int ShownHeight(const QWidget& w) {
    int height = w.height();
    bool above = false;
    for (QObject* o : w.parentWidget()->children()) {
      auto* sibling = qobject_cast<QWidget*>(o);
      if (sibling == &w) above = true;
      if (!above || !sibling || sibling == &w || !sibling->isVisibleTo(w.parentWidget())) continue;
      const QRect r = sibling->geometry();
      if (r.intersects(w.geometry()) && r.top() > w.y()) height = std::min(height, r.top() - w.y());
    }
    return height;
  }

  void CheckLabel(const QLabel& label) {
    if (label.text().isEmpty()) return;  // a picture
    const QRect area = label.contentsRect();
    const int flags = label.wordWrap() ? Qt::TextWordWrap : 0;
    const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, area.width(), 10000), flags, label.text());
    Fits(label, label.text(), needed.size(),
         {area.width(), std::min(area.height(), ShownHeight(label) - area.top())});
  }
  void CheckButton(const QPushButton& button) {
    // Where the style puts a button's caption (WrapButton draws its own there).
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect area = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QRect needed = button.fontMetrics().boundingRect(
        QRect(0, 0, area.width(), 10000), Qt::TextWordWrap | Qt::TextShowMnemonic, button.text());
    Fits(button, button.text(), needed.size(), area.size());
  }
  void CheckFrame(const QGroupBox& frame) {
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    option.text = frame.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = frame.alignment();
    const QRect label =
        frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
    // The caption on the frame's top line, with as much room at its right
    // as its left.
    const QSize needed(label.left() + frame.fontMetrics().horizontalAdvance(frame.title()) + label.left(),
                       frame.fontMetrics().height());
    Fits(frame, frame.title(), needed, {frame.width(), std::max(label.height(), label.bottom() + 1)});
  }
  void CheckTabs(const QTabWidget& tabs) {
    const QTabBar& bar = *tabs.tabBar();
    for (int i = 0; i < tabs.count(); ++i) {
      // The caption inside its tab, the tab inside the strip.
      const QRect tab = bar.tabRect(i);
      const int right = bar.mapTo(&tabs, tab.topRight()).x();
      Fits(tabs, tabs.tabText(i),
           {bar.fontMetrics().horizontalAdvance(tabs.tabText(i)) + std::max(0, right + 1 - tabs.width()),
            bar.fontMetrics().height()},
           tab.size());
    }
  }
  void CheckCombo(const QComboBox& combo) {
    const QLineEdit* edit = combo.lineEdit();
    // A line edit keeps 2 pixels each side of its text (QLineEditPrivate).
    const QSize room = edit ? edit->contentsRect().marginsRemoved(edit->textMargins()).size() -
                                  QSize(4, 0)
                            : combo.size();
    const QFontMetrics metrics = edit ? edit->fontMetrics() : combo.fontMetrics();
    QStringList texts = {combo.currentText()};
    for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
    for (const QString& text : texts)
      Fits(combo, text, {metrics.horizontalAdvance(text), metrics.height()}, room);
  }

  std::string language_;
  std::vector<std::string> problems_;
};

class CaptionsFitTest : public testing::Test {
 protected:
  // The window as a user starts it, in the language chosen now.
  std::unique_ptr<Form1> MakeForm() {
    Form1::Seams seams;
    seams.run_modal = [](QDialog&) { return int(QDialog::Rejected); };
    auto form = std::make_unique<Form1>(test::LoadTheme(scratch_.path()),
                                        std::string(SZ_ASSET_DIR) + "/", seams);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }
  static std::string Report(const CaptionCheck& check) {
    std::string all;
    for (const std::string& line : check.problems()) all += line + "\n";
    return all;
  }

  test::TempFolder scratch_;
};

TEST_F(CaptionsFitTest, EveryCaptionFitsItsControlInEveryLanguage) {
  const std::vector<std::string> languages = test::BuiltLanguages();
  EXPECT_GT(languages.size(), 1u) << "no catalogue in " << ThisProgramFolder() << "locale";
  for (const std::string& language : languages) {
    test::InLanguage scope(language);
    std::unique_ptr<Form1> form = MakeForm();
    CaptionCheck check(language);
    check.Check(*form);
    EXPECT_TRUE(check.problems().empty()) << Report(check);
  }
}

// The check sees a caption that outgrows its control, whichever kind.
TEST_F(CaptionsFitTest, TheCheckNamesTheControlTheLanguageAndTheText) {
  const QString long_text = "Eine viel zu lange Beschriftung für dieses kleine Feld hier";
  struct Case {
    const char* control;
    std::function<void(QWidget*)> lengthen;
  };
  const Case cases[] = {
      {"Label1", [&](QWidget* w) { static_cast<QLabel*>(w)->setText(long_text); }},
      {"Label2", [&](QWidget* w) { static_cast<QLabel*>(w)->setText(long_text); }},
      {"Command2", [&](QWidget* w) { static_cast<QPushButton*>(w)->setText(long_text); }},
      {"Frame1", [&](QWidget* w) { static_cast<QGroupBox*>(w)->setTitle(long_text); }},
      {"TabStrip1", [&](QWidget* w) { static_cast<QTabWidget*>(w)->setTabText(2, long_text); }},
      {"Lines", [&](QWidget* w) { static_cast<QComboBox*>(w)->setEditText(long_text); }},
      {"Command1", [&](QWidget* w) {
         QFont tiny = w->font();
         tiny.setPointSizeF(5);
         w->setFont(tiny);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    std::unique_ptr<Form1> form = MakeForm();
    auto* w = form->findChild<QWidget*>(c.control);
    ASSERT_TRUE(w);
    c.lengthen(w);
    const QString text = qobject_cast<QPushButton*>(w) ? static_cast<QPushButton*>(w)->text() : long_text;
    CaptionCheck check("xx");
    check.Check(*form);
    ASSERT_FALSE(check.problems().empty());
    const std::string& line = check.problems().front();
    EXPECT_EQ(line.rfind("xx ", 0), 0u) << line;
    EXPECT_NE(line.find("\"" + text.toStdString() + "\""), std::string::npos) << line;
    EXPECT_NE(line.find(std::string(" ") + c.control + " "), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace sz
