// The window from the keyboard alone, and its close question: every key
// goes to the widget with the focus, every dialog is answered by keys, and
// the screens are compared with a twin theme changed by direct core calls.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/form1.h"
#include "app/widgets.h"
#include "editor/commands.h"
#include "editor/placement.h"
#include "pictures/bmp_write.h"
#include "raster/phone_colours.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz {
namespace {

using test::LoadTheme;

Image AsPhoneShows(const Image& screen) {
  Image shown = screen;
  ToPhoneColours(screen, &shown);
  return shown;
}

// What `view` shows of its drawn pixels, inside its frame.
Image Rendered(QWidget* view) {
  const QImage shot = view->grab(QRect(1, 1, kScreenWidth, kScreenHeight)).toImage();
  Image image = Image::Make(shot.width(), shot.height());
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb c = shot.pixel(x, y);
      image.At(x, y) = Rgb(qRed(c), qGreen(c), qBlue(c));
    }
  return image;
}

// Keys for a dialog, typed once it shows; they must close it.
using Keys = std::function<void(QDialog&)>;

class KeyboardWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    Image img = Image::Make(400, 300);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) img.At(x, y) = Rgb(x / 2, y, (x + y) & 0xFF);
    picture_ = dir_ / "p.bmp";
    ASSERT_TRUE(SaveBmp24(picture_, img, nullptr));
    OpenWindow();
  }

  void OpenWindow() {
    form_.reset();
    Form1::Seams seams;
    seams.run_modal = [this](QDialog& dialog) { return Answer(dialog); };
    seams.run_menu = [this](QMenu&, const QPoint& at) { menus_at_.push_back(at); };
    seams.save_sis = [this](Theme&, const Options&, const ExportSetup& setup) {
      saved_as_.push_back(setup.save_as);
      ExportResult result;
      result.ok = save_works_;
      result.sis_path = setup.save_as.empty() ? dir_ / "skinwright.sis" : setup.save_as;
      result.message = "Couldn't build the theme: a fault";
      if (!save_works_) result.failed_step = ExportStep::kBuildPackage;
      return result;
    };
    seams.qt_file_dialog = true;
    seams.pictures_folder = dir_.path();
    form_ = std::make_unique<Form1>(LoadTheme(dir_.path()), std::string(SZ_ASSET_DIR) + "/", seams);
    twin_ = LoadTheme(dir_.path());
    form_->show();
    Activate();
  }
  // As the window manager does when a dialog over the window went.
  void Activate() {
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // Shows `dialog` as the window asked, types the keys given for its name
  // into whatever has the focus, and waits until they closed it. Message
  // boxes without keys are only read.
  int Answer(QDialog& dialog) {
    shown_.push_back(dialog.objectName());
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts_.push_back(box->text());
    auto keys = keys_.find(dialog.objectName());
    if (keys == keys_.end()) return int(QDialog::Rejected);
    const Keys type = keys->second;
    dialog.setModal(true);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    type(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }))
        << dialog.objectName().toStdString() << " stayed open";
    dialog.hide();
    // The platform's news of the dialog's going first, then the window
    // back in front.
    QCoreApplication::processEvents();
    Activate();
    return dialog.result();
  }
  // Types `name` into a file dialog's name box (all of what it held
  // replaced) and presses Return.
  static Keys TypeFileName(const char* name) {
    return [name](QDialog& dialog) {
      QWidget* focused = dialog.focusWidget();
      EXPECT_EQ(focused, dialog.findChild<QLineEdit*>("fileNameEdit")) << "the name box has the focus";
      if (!focused) return;
      QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(focused, name);
      // While the name box lists the files the name could complete to, the
      // list has the keys and the box takes Return for itself: Escape closes
      // the list, then Return accepts.
      if (QWidget* list = QApplication::activePopupWidget()) QTest::keyClick(list, Qt::Key_Escape);
      EXPECT_FALSE(QApplication::activePopupWidget());
      QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    };
  }
  static Keys Press(Qt::Key key) {
    return [key](QDialog& dialog) { QTest::keyClick(dialog.focusWidget(), key); };
  }

  // A key pressed where the window's focus is.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, key, modifiers);
  }

  SurfaceView* Screen(int palette) {
    for (SurfaceView* view : form_->findChildren<SurfaceView*>())
      if (&view->surface() == &form_->theme().screen(palette)) return view;
    ADD_FAILURE() << "no view of screen " << palette;
    return nullptr;
  }
  QTabBar* TabBar() { return form_->findChild<QTabWidget*>("TabStrip1")->tabBar(); }
  const Placement& Placed(int palette) { return form_->theme().placed(palette).placement(); }
  // The window's screen `palette` and the twin's are the same, and the
  // screen in front shows it as the phone does.
  void ExpectScreenAsTwin(int palette) {
    EXPECT_TRUE(test::SameImage(form_->theme().screen(palette).drawn(), twin_->screen(palette).drawn()));
    EXPECT_TRUE(test::SameImage(Rendered(Screen(palette)), AsPhoneShows(twin_->screen(palette).drawn())));
  }
  void PlaceTwin(int palette, const Placement& placement) {
    Error err;
    ASSERT_TRUE(PlacePicture(*twin_, palette, placement, TextOptions(), &err)) << err.message;
  }
  // The colour of a view's frame, at its top-left corner.
  static QColor FrameColour(QWidget* view) { return view->grab(QRect(0, 0, 1, 1)).toImage().pixelColor(0, 0); }

  test::TempFolder dir_;
  std::string picture_;
  std::unique_ptr<Form1> form_;
  std::unique_ptr<Theme> twin_;
  std::map<QString, Keys> keys_;      // by dialog name
  std::vector<QString> shown_;        // every dialog asked for, by name
  std::vector<QString> texts_;        // every message box's text
  std::vector<QPoint> menus_at_;      // where each screen menu opened
  std::vector<std::string> saved_as_;  // ExportSetup::save_as of each export
  bool save_works_ = true;
};

// Import, placement, undo and redo, Save SIS as and closing, with nothing
// but keys.
TEST_F(KeyboardWindowTest, ImportPlaceSaveAsAndCloseFromTheKeyboard) {
  TabBar()->setFocus(Qt::TabFocusReason);  // where the Tab key starts
  ASSERT_EQ(QApplication::focusWidget(), TabBar());

  keys_["CMDialogBMP"] = TypeFileName("p.bmp");
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(shown_, std::vector<QString>{"CMDialogBMP"});
  Error err;
  ASSERT_TRUE(ImportPicture(*twin_, 1, picture_, TextOptions(), &err)) << err.message;
  ExpectScreenAsTwin(1);

  // Tab: from the tab strip to the screen, which shows that it has the
  // focus in its frame and keeps its pixels.
  EXPECT_EQ(FrameColour(Screen(1)), QColor(Qt::black));
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Screen(1));
  EXPECT_EQ(FrameColour(Screen(1)), Screen(1)->palette().color(QPalette::Highlight));
  ExpectScreenAsTwin(1);

  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<Placement(const Placement&)> to;
  };
  const auto zoom_in = [](const Placement& p) {
    return Zoomed(p, kZoomStep, kScreenWidth / 2, kScreenHeight / 2, 400, 300);
  };
  const auto actual_size = [](const Placement& p) {
    return Zoomed(p, 1 / p.scale, kScreenWidth / 2, kScreenHeight / 2, 400, 300);
  };
  const Step steps[] = {
      {Qt::Key_Right, {}, [](const Placement& p) { return Moved(p, 1, 0); }},
      {Qt::Key_Down, {}, [](const Placement& p) { return Moved(p, 0, 1); }},
      {Qt::Key_Left, Qt::ShiftModifier, [](const Placement& p) { return Moved(p, -10, 0); }},
      {Qt::Key_Plus, {}, zoom_in},
      {Qt::Key_Plus, {}, zoom_in},
      {Qt::Key_Minus, {}, [](const Placement& p) {
         return Zoomed(p, 1 / kZoomStep, kScreenWidth / 2, kScreenHeight / 2, 400, 300);
       }},
      {Qt::Key_0, Qt::ControlModifier, actual_size},
  };
  Placement expected;
  std::vector<Placement> before_step;
  for (const Step& step : steps) {
    before_step.push_back(expected);
    expected = step.to(expected);
    Key(step.key, step.modifiers);
    EXPECT_EQ(Placed(1), expected) << "after key " << step.key;
  }
  ASSERT_NE(expected, Placement{}) << "the keys moved the picture";
  // Ctrl+0 was a step of its own: undone and redone alone.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Placed(1), before_step.back());
  PlaceTwin(1, before_step.back());
  ExpectScreenAsTwin(1);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Placed(1), expected);
  PlaceTwin(1, expected);
  ExpectScreenAsTwin(1);

  // Save SIS as: Qt's Save dialog as the logic asks for it; the name typed
  // without an ending gets ".sis".
  struct SaveDialogSeen {
    QString title, folder, name, suffix;
    QStringList filters;
    bool saves = false, confirms_overwrite = false;
  } seen;
  keys_["saveSisAs"] = [&](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    seen = {files.windowTitle(), files.directory().absolutePath() + "/",
            files.findChild<QLineEdit*>("fileNameEdit")->text(), files.defaultSuffix(),
            files.nameFilters(), files.acceptMode() == QFileDialog::AcceptSave,
            !files.testOption(QFileDialog::DontConfirmOverwrite)};
    TypeFileName("mine")(dialog);
  };
  Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(seen.title, "Save SIS as");
  EXPECT_EQ(seen.folder.toStdString(), dir_.path()) << "the work folder the first time";
  EXPECT_EQ(seen.name, "skinwright.sis");
  EXPECT_EQ(seen.filters, QStringList{"Installation files (*.sis)"});
  EXPECT_EQ(seen.suffix, "sis");
  EXPECT_TRUE(seen.saves);
  EXPECT_TRUE(seen.confirms_overwrite);
  EXPECT_EQ(saved_as_, std::vector<std::string>{dir_ / "mine.sis"});
  EXPECT_EQ(shown_, (std::vector<QString>{"CMDialogBMP", "saveSisAs", "message"}));
  EXPECT_TRUE(texts_.back().startsWith("Saved the theme as")) << texts_.back().toStdString();

  // Saved: Ctrl+Q would close at once. After one more change it asks;
  // Escape cancels and the window stays, "D" is Don't save and it closes.
  Key(Qt::Key_Minus);
  keys_["closeQuestion"] = Press(Qt::Key_Escape);
  Key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(shown_.back(), "closeQuestion");
  EXPECT_TRUE(form_->isVisible());
  keys_["closeQuestion"] = Press(Qt::Key_D);
  Key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(std::count(shown_.begin(), shown_.end(), "closeQuestion"), 2);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(saved_as_.size(), 1u) << "Don't save saves nothing";
}

// The Tab key stops at the selected screen alone, after the tab strip and
// before the first button; the focus follows the tab (Ctrl+Tab,
// Ctrl+PageUp) to the screen now in front. From the tab strip the arrows
// switch tabs over a sample, and move a picture. The Menu key and
// Shift+F10 open the screen's menu at its centre.
TEST_F(KeyboardWindowTest, TheSelectedScreenInTheTabOrderAndItsKeys) {
  QWidget* command1 = form_->findChild<QWidget*>("Command1");
  TabBar()->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Screen(1));
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), command1);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), Screen(1));

  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int palette;  // selected after the key, its screen with the focus
  };
  const Case tabs[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 2},
      {Qt::Key_PageDown, Qt::ControlModifier, 3},
      {Qt::Key_PageUp, Qt::ControlModifier, 2},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 4},
  };
  for (const Case& c : tabs) {
    SCOPED_TRACE(c.palette);
    Key(c.key, c.modifiers);
    EXPECT_EQ(form_->SelectedPalette(), c.palette);
    EXPECT_EQ(QApplication::focusWidget(), Screen(c.palette));
    EXPECT_EQ(FrameColour(Screen(c.palette)), Screen(c.palette)->palette().color(QPalette::Highlight));
  }
  // Only the screen in front is in the Tab key's order.
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), TabBar());
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Screen(4));
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), command1);

  // A sample: the tab strip's arrows switch tabs; a picture: they move it.
  TabBar()->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Left);
  EXPECT_EQ(form_->SelectedPalette(), 3);
  form_->ImportFile(QString::fromStdString(picture_));
  Key(Qt::Key_Left);
  EXPECT_EQ(form_->SelectedPalette(), 3);
  EXPECT_EQ(Placed(3), Moved(Placement{}, -1, 0));
  EXPECT_EQ(QApplication::focusWidget(), TabBar());

  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
    menus_at_.clear();
    Key(key, modifiers);
    ASSERT_EQ(menus_at_.size(), 1u) << key;
    EXPECT_EQ(menus_at_[0], Screen(3)->mapToGlobal(Screen(3)->rect().center())) << key;
  }
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Screen(3));
  menus_at_.clear();
  Key(Qt::Key_Menu);
  EXPECT_EQ(menus_at_.size(), 1u);
  // The menu the platform makes of the Menu key, before its key press:
  // the press alone opens the menu, once.
  QContextMenuEvent from_key(QContextMenuEvent::Keyboard, QPoint(88, 110),
                             Screen(3)->mapToGlobal(QPoint(88, 110)));
  QApplication::sendEvent(Screen(3), &from_key);
  EXPECT_EQ(menus_at_.size(), 1u);
  EXPECT_TRUE(shown_.empty()) << "no message along the way";
}

// A held key repeats: a held Ctrl+O opens the Open dialog once, a held
// Ctrl+Tab goes on through the tabs.
TEST_F(KeyboardWindowTest, HeldShortcuts) {
  struct Case {
    Qt::Key key;
    bool repeat;
    std::size_t dialogs;
    int palette;
  };
  const Case cases[] = {
      {Qt::Key_O, false, 1, 1},
      {Qt::Key_O, true, 1, 1},
      {Qt::Key_Tab, false, 1, 2},
      {Qt::Key_Tab, true, 1, 3},
  };
  TabBar()->setFocus(Qt::TabFocusReason);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::ControlModifier, "", c.repeat);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(shown_.size(), c.dialogs);
    EXPECT_EQ(form_->SelectedPalette(), c.palette);
  }
}

// The close box asks only while there are changes no Save SIS wrote, and
// the answer decides.
TEST_F(KeyboardWindowTest, TheCloseQuestionOnlyOverUnsavedChanges) {
  struct Case {
    const char* what;
    std::function<void(Form1&)> before;  // changes, undoes, saves
    bool save_works;
    Qt::Key answer;  // Qt::Key_unknown: not asked
    bool closes;
    std::vector<std::string> saved_as;  // every export run, before and on closing
  };
  const auto stamp = [](Form1& form) { form.TestClick(); };
  const Case cases[] = {
      {"nothing changed", [](Form1&) {}, true, Qt::Key_unknown, true, {}},
      {"undone back to the start",
       [&](Form1& form) {
         stamp(form);
         QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
       },
       true, Qt::Key_unknown, true, {}},
      {"saved", [&](Form1& form) {
         stamp(form);
         form.Command2Click();
       },
       true, Qt::Key_unknown, true, {""}},
      {"changed, cancelled", stamp, true, Qt::Key_Escape, false, {}},
      {"changed, cancelled by its key", stamp, true, Qt::Key_C, false, {}},
      {"changed, not saved", stamp, true, Qt::Key_D, true, {}},
      {"changed, saved on closing", stamp, true, Qt::Key_Return, true, {""}},
      {"changed, saving failed", stamp, false, Qt::Key_S, false, {""}},
      {"changed, a save failed before", [&](Form1& form) {
         stamp(form);
         form.Command2Click();
       },
       false, Qt::Key_D, true, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save_works_ = c.save_works;
    OpenWindow();
    saved_as_.clear();
    c.before(*form_);
    shown_.clear();
    texts_.clear();
    keys_.clear();
    if (c.answer != Qt::Key_unknown)
      keys_["closeQuestion"] = [&](QDialog& dialog) { QTest::keyClick(dialog.focusWidget(), c.answer); };
    const bool closed = form_->close();
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(form_->isVisible(), !c.closes);
    if (c.answer == Qt::Key_unknown) {
      EXPECT_TRUE(shown_.empty());
    } else {
      ASSERT_FALSE(shown_.empty());
      EXPECT_EQ(shown_.front(), "closeQuestion");
    }
    EXPECT_EQ(saved_as_, c.saved_as);
  }
}

// The question box: the question icon, the three answers with their roles,
// Save SIS the default and Cancel the escape.
TEST_F(KeyboardWindowTest, TheCloseQuestionsButtons) {
  form_->TestClick();
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon;
    std::vector<std::pair<QString, QMessageBox::ButtonRole>> buttons;
    QString default_button, escape_button;
  } seen;
  keys_["closeQuestion"] = [&](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    seen.title = box.windowTitle();
    seen.text = box.text();
    seen.icon = box.icon();
    for (QAbstractButton* button : box.buttons()) seen.buttons.emplace_back(button->text(), box.buttonRole(button));
    std::sort(seen.buttons.begin(), seen.buttons.end());
    seen.default_button = box.defaultButton() ? box.defaultButton()->text() : "";
    seen.escape_button = box.escapeButton() ? box.escapeButton()->text() : "";
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
  };
  EXPECT_FALSE(form_->close());
  EXPECT_EQ(seen.title.toStdString(), kMessageTitle);
  EXPECT_EQ(seen.text.toStdString(), kCloseQuestion);
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  using Button = std::pair<QString, QMessageBox::ButtonRole>;
  EXPECT_EQ(seen.buttons, (std::vector<Button>{{"&Cancel", QMessageBox::RejectRole},
                                               {"&Don't save", QMessageBox::DestructiveRole},
                                               {"&Save SIS", QMessageBox::AcceptRole}}));
  EXPECT_EQ(seen.default_button, "&Save SIS");
  EXPECT_EQ(seen.escape_button, "&Cancel");
}

// Typing into Lines around composes the imported picture again at once,
// with or without its side lines; a sample screen keeps its own, and undo
// brings back the text and the lines.
TEST_F(KeyboardWindowTest, TypingIntoLinesAroundComposesTheImportedPictureAtOnce) {
  form_->ImportFile(QString::fromStdString(picture_));
  const Image with_lines = form_->theme().screen(1).drawn();
  const Image sample = form_->theme().screen(2).drawn();
  auto* lines = form_->findChild<QComboBox*>("Lines");
  lines->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "N");
  ASSERT_EQ(form_->options().lines(), "N");

  TextOptions without;
  without.lines_text = "N";
  Error err;
  ASSERT_TRUE(ImportPicture(*twin_, 1, picture_, without, &err)) << err.message;
  ASSERT_FALSE(test::SameImage(twin_->screen(1).drawn(), with_lines)) << "the lines show on the picture";
  ExpectScreenAsTwin(1);
  EXPECT_TRUE(test::SameImage(form_->theme().screen(2).drawn(), sample));

  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(lines->currentText(), "Y");
  EXPECT_TRUE(test::SameImage(form_->theme().screen(1).drawn(), with_lines));
  EXPECT_TRUE(shown_.empty()) << "no message along the way";
}

// Qt's key events as the logic names them: by the key, with exactly the
// modifiers each name holds.
TEST(FormKeyOfTest, KeysAndModifiers) {
  const Qt::KeyboardModifiers none, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                                    alt = Qt::AltModifier, pad = Qt::KeypadModifier;
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    FormKey want;
  };
  const Case cases[] = {
      {Qt::Key_O, ctrl, FormKey::kCtrlO},
      {Qt::Key_S, ctrl, FormKey::kCtrlS},
      {Qt::Key_S, ctrl | shift, FormKey::kCtrlShiftS},
      {Qt::Key_S, ctrl | alt, FormKey::kOther},  // AltGr+S types a letter
      {Qt::Key_Z, ctrl, FormKey::kCtrlZ},
      {Qt::Key_Z, ctrl | shift, FormKey::kCtrlShiftZ},
      {Qt::Key_Y, ctrl, FormKey::kCtrlY},
      {Qt::Key_Y, ctrl | shift, FormKey::kOther},
      {Qt::Key_Q, ctrl, FormKey::kCtrlQ},
      {Qt::Key_Q, none, FormKey::kOther},
      {Qt::Key_0, ctrl, FormKey::kCtrl0},
      {Qt::Key_0, ctrl | pad, FormKey::kCtrl0},
      {Qt::Key_G, ctrl, FormKey::kCtrlG},
      {Qt::Key_L, ctrl, FormKey::kCtrlL},
      {Qt::Key_P, ctrl, FormKey::kCtrlP},
      {Qt::Key_Tab, ctrl, FormKey::kCtrlTab},
      {Qt::Key_PageDown, ctrl, FormKey::kCtrlTab},
      {Qt::Key_Backtab, ctrl | shift, FormKey::kCtrlShiftTab},
      {Qt::Key_Tab, ctrl | shift, FormKey::kCtrlShiftTab},
      {Qt::Key_PageUp, ctrl, FormKey::kCtrlShiftTab},
      {Qt::Key_Tab, none, FormKey::kOther},
      {Qt::Key_Backtab, shift, FormKey::kOther},
      {Qt::Key_PageDown, none, FormKey::kOther},
      {Qt::Key_Left, none, FormKey::kLeft},
      {Qt::Key_Right, pad, FormKey::kRight},
      {Qt::Key_Up, none, FormKey::kUp},
      {Qt::Key_Down, none, FormKey::kDown},
      {Qt::Key_Left, shift, FormKey::kShiftLeft},
      {Qt::Key_Right, shift, FormKey::kShiftRight},
      {Qt::Key_Up, shift, FormKey::kShiftUp},
      {Qt::Key_Down, shift, FormKey::kShiftDown},
      {Qt::Key_Left, ctrl, FormKey::kOther},
      {Qt::Key_Down, alt, FormKey::kOther},
      {Qt::Key_Menu, none, FormKey::kMenu},
      {Qt::Key_F10, shift, FormKey::kMenu},
      {Qt::Key_F10, none, FormKey::kOther},
      {Qt::Key_Plus, shift, FormKey::kPlus},
      {Qt::Key_Minus, pad, FormKey::kMinus},
      {Qt::Key_Equal, none, FormKey::kEquals},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(FormKeyOf(event), c.want) << "key " << std::hex << c.key << " modifiers " << c.modifiers;
  }
}

}  // namespace
}  // namespace sz
