// The window: layout, stacking, and that each click reaches the core with the
// selected palette and the options as typed. The core's own results are
// checked in editor_tests; here the expected pixels come from the same core
// calls made on a twin theme.
#include "app/form1.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/startup.h"
#include "editor/commands.h"
#include "pictures/bmp_write.h"
#include "pictures/picture_file.h"
#include "raster/phone_colours.h"
#include "editor/theme_from_sis.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"
#include "tests/support/theme_sis_fixture.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

using test::LoadTheme;

// A picture no sample looks like: diagonal stripes, 180 x 230 so it is cut.
Image Stripes() {
  Image image = Image::Make(180, 230);
  // The band number is (x + y) / 8 in whole numbers: (3, 4) gives 0 and is blue, (3, 5) gives 1
  // and is orange. A result that is one pixel off therefore differs along every band edge.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.At(x, y) = ((x + y) / 8) % 2 ? Rgb(240, 120, 0) : Rgb(0, 90, 200);
  return image;
}

// A screen as the phone shows it, which the window shows by default.
Image AsPhoneShows(const Image& screen) {
  Image shown = screen;
  // Converts from the untouched argument into the copy, so callers can pass a theme's own picture
  // without altering it.
  ToPhoneColours(screen, &shown);
  return shown;
}

class Form1Test : public testing::Test {
 protected:
  void SetUp() override {
    work_folder_ = scratch_.path();
    dir_ = work_folder_.substr(0, work_folder_.size() - 1);
    Error err;
    picture_ = dir_ + "/stripes.bmp";
    ASSERT_TRUE(SaveBmp24(picture_, Stripes(), &err)) << err.message;

    Form1::Seams seams;
    seams.run_modal = [this](QDialog& dialog) {
      if (dialog.objectName() == "question") {
        questions_.push_back(static_cast<QMessageBox&>(dialog).text());
        return int(answer_yes_ ? QMessageBox::Yes : QMessageBox::No);
      }
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes_.push_back(box->objectName() + ": " + box->windowTitle());
        messages_.push_back(box->text());
        selectable_.push_back(box->textInteractionFlags() & Qt::TextSelectableByMouse);
        details_.push_back(box->detailedText());
        auto* open = box->findChild<QPushButton*>("openFolder");
        offered_folder_.push_back(open != nullptr);
        if (open && click_open_folder_) open->click();
        return int(QMessageBox::Ok);
      }
      return drive_dialog_ ? drive_dialog_(dialog) : int(QDialog::Rejected);
    };
    // The real export unless a test swaps it; the converters are the ones
    // the build put in the run folder.
    seams.save_sis = [this](Theme& theme, const Options& options, const ExportSetup& setup) {
      return save_sis_(theme, options, setup);
    };
    seams.export_setup.program_folder = SZ_RUN_DIR;
    seams.open_folder = [this](const QString& folder) {
      opened_folders_.push_back(folder);
      return folder_opens_;
    };
    seams.qt_file_dialog = true;  // the tests drive Qt's own dialog
    form_ = std::make_unique<Form1>(LoadTheme(work_folder_), std::string(SZ_ASSET_DIR) + "/", seams);
    twin_ = LoadTheme(work_folder_);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }
  void TearDown() override { form_.reset(); }

  // Looks up by object name and by type: a name that belongs to a widget of another type also
  // gives null. The failure is not fatal, so a caller that goes on has to cope with null.
  template <typename W = QWidget>
  W* Control(const char* name) {
    W* w = form_->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  // Compares the addresses of the surfaces, because the views all carry the same object name and
  // can't be told apart by it.
  SurfaceView* ViewOf(const Surface& surface) {
    for (SurfaceView* view : form_->findChildren<SurfaceView*>())
      if (&view->surface() == &surface) return view;
    ADD_FAILURE() << "no view for a surface";
    return nullptr;
  }
  // The widget seen in the middle of the screen area.
  QWidget* Shown() { return form_->childAt(16 + 89, 40 + 111); }
  // What the window shows of the screen area's drawable pixels: by default
  // the screen in the phone's colours (AsPhoneShows).
  Image Rendered() {
    // The views start at (16, 40) and have a one-pixel frame, so the first drawable pixel is at
    // (17, 41). Grabbing the form rather than one view includes whatever lies on top.
    QImage shot = form_->grab(QRect(17, 41, kScreenWidth, kScreenHeight)).toImage();
    Image image = Image::Make(shot.width(), shot.height());
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        QRgb c = shot.pixel(x, y);
        image.At(x, y) = Rgb(qRed(c), qGreen(c), qBlue(c));
      }
    return image;
  }
  // Takes copies, so a snapshot stays as it was while the theme changes. Palettes count from 1 and
  // the vector from 0: palette 3 is at index 2.
  std::vector<Image> AllScreens() {
    std::vector<Image> screens;
    for (int p = 1; p <= kPaletteCount; ++p) screens.push_back(form_->theme().screen(p).drawn());
    return screens;
  }
  // Clicks with the mouse instead of setting the index, so the window's own handling of a tab
  // change runs. Palette 1 is tab 0.
  void ClickTab(int palette) {
    auto* bar = Control<QTabWidget>("TabStrip1")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(palette - 1).center());
  }
  // Drives the real Open dialog: types `name` into its file name box and
  // presses Return (or Escape when `name` is null), recording what it showed.
  void PickInDialog(const char* name) {
    // Only stores the driver; it runs when the window opens its dialog. Call this before the
    // click, and keep `name` alive until then, as only the pointer is captured. The driver stays
    // in place until another replaces it.
    drive_dialog_ = [this, name](QDialog& dialog) {
      auto& files = dynamic_cast<QFileDialog&>(dialog);
      seen_title_ = files.windowTitle();
      seen_filters_ = files.nameFilters();
      seen_filter_ = files.selectedNameFilter();
      // Shown without an event loop of its own, so this function keeps control. The key presses
      // below are handled before `keyClick` returns, and the result can be read right after.
      dialog.setModal(true);
      dialog.show();
      // This is the object name inside Qt's own file dialog. A native dialog has no such child,
      // which is why the `qt_file_dialog` seam is set.
      auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
      EXPECT_TRUE(edit);
      if (!edit) return int(QDialog::Rejected);
      // Read before the box is filled, so it holds what a user would find there on opening.
      seen_name_ = edit->text();
      if (name) {
        // Set whole: typing would open the completer, which takes the Return.
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
      } else {
        QTest::keyClick(edit, Qt::Key_Escape);
      }
      // Return or Escape must have closed the dialog by itself; only then does `result()` say how
      // it ended.
      EXPECT_FALSE(dialog.isVisible());
      return dialog.result();
    };
  }

  test::TempFolder scratch_;
  std::string dir_, work_folder_, picture_;
  std::unique_ptr<Form1> form_;
  std::unique_ptr<Theme> twin_;  // the same theme, changed by direct core calls
  std::vector<QString> boxes_;  // per message box: its name and title
  std::vector<QString> messages_, details_;
  std::vector<bool> selectable_;  // per message box: its text can be selected
  std::vector<QString> questions_;  // yes/no boxes, answered with answer_yes_
  bool answer_yes_ = false;
  std::vector<bool> offered_folder_;  // per message box: an "Open Folder" button
  bool click_open_folder_ = false;
  std::vector<QString> opened_folders_;
  bool folder_opens_ = true;  // whether the file manager opens a folder
  std::function<int(QDialog&)> drive_dialog_;
  // Starts as the real export. A test that wants a certain outcome assigns its own function before
  // clicking Command2.
  std::function<ExportResult(Theme&, const Options&, const ExportSetup&)> save_sis_ = SaveSis;
  // The `seen_` members hold what the most recently driven Open dialog showed, and each opening
  // overwrites them.
  QString seen_title_, seen_name_;
  QStringList seen_filters_;
  QString seen_filter_;
};

TEST_F(Form1Test, WindowAndControlsAsLaidOut) {
  EXPECT_EQ(form_->windowTitle(), "Skinwright Zorb v3.14");
  EXPECT_EQ(form_->size(), QSize(325, 279));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  EXPECT_FALSE(form_->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form_->windowFlags() & Qt::WindowCloseButtonHint);

  // Places in pixels (twips / 15), relative to the client area or the frame.
  struct Case {
    const char* name;
    QRect place;
    QString text;  // caption, label text or combo text
  };
  const Case cases[] = {
      {"TabStrip1", {8, 8, 193, 265}, ""},
      {"Command1", {208, 8, 113, 33}, "Import Bitmap for current palette"},
      {"Command2", {208, 40, 113, 33}, "Save SIS"},
      {"Frame1", {216, 80, 97, 137}, "Created by:"},
      {"Picture1", {8, 48, 81, 81}, ""},
      {"Label2", {8, 16, 81, 41}, ""},
      {"Label1", {200, 226, 81, 17}, "Install wallpaper:"},
      {"wallpaper", {281, 224, 40, 21}, "1"},
      {"Label3", {200, 250, 81, 17}, "Lines around:"},
      {"Lines", {281, 248, 40, 21}, "Y"},
      {"test", {216, 280, 105, 25}, "test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* w = Control(c.name);
    if (!w) continue;
    EXPECT_EQ(w->geometry(), c.place);
    QString text;
    if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    if (auto* cb = qobject_cast<QComboBox*>(w)) text = cb->currentText();
    if (!c.text.isEmpty()) {
      EXPECT_EQ(text, c.text);
    }
  }
  // Every text fits where it is shown, in the font it is shown in: labels on
  // one line, button captions wrapped inside the bevel, the credits above
  // the credits picture.
  struct FitCase {
    const char* name;
    QString text;
    QSize box;
    int flags;
  };
  const FitCase fits[] = {
      {"Label1", "Install wallpaper:", {81, 17}, 0},
      {"Label3", "Lines around:", {81, 17}, 0},
      {"Command1", "Import Bitmap for current palette", {113 - 8, 33 - 4}, Qt::TextWordWrap},
      {"Command2", "Save SIS", {113 - 8, 33 - 4}, Qt::TextWordWrap},
      {"Label2", Control<QLabel>("Label2")->text(), {81, 48 - 16}, Qt::TextWordWrap},
  };
  // The window's text is the dialogs': a message box's font, and each
  // control's where its text fits in it; only a text that does not fit is
  // narrower or smaller.
  QMessageBox box;
  // Points times width in percent (QFont::AnyStretch is the face's own).
  const auto cut = [](const QFont& f) { return f.pointSizeF() * (f.stretch() ? f.stretch() : 100); };
  EXPECT_EQ(form_->font(), box.font()) << form_->font().toString().toStdString() << " vs "
                                       << box.font().toString().toStdString();
  for (const FitCase& c : fits) {
    QWidget* w = Control(c.name);
    QRect needed = w->fontMetrics().boundingRect(QRect(QPoint(), QSize(c.box.width(), 1000)), c.flags, c.text);
    EXPECT_LE(needed.width(), c.box.width()) << c.name;
    EXPECT_LE(needed.height(), c.box.height()) << c.name;
    const QRect in_window = form_->fontMetrics().boundingRect(
        QRect(QPoint(), QSize(c.box.width(), 1000)), c.flags, c.text);
    if (in_window.width() <= c.box.width() && in_window.height() <= c.box.height())
      EXPECT_EQ(w->font(), form_->font()) << c.name;
    else
      EXPECT_LT(cut(w->font()), cut(form_->font())) << c.name;
  }
  EXPECT_EQ(Control("Command2")->font(), box.font()) << "\"Save SIS\" fits";
  EXPECT_EQ(Control("wallpaper")->font(), box.font());
  EXPECT_TRUE(Control<QLabel>("Label2")->text().contains("\n"));
  EXPECT_FALSE(Control<QLabel>("Picture1")->pixmap().isNull());
  EXPECT_EQ(Control<QLabel>("Label1")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(Control<QLabel>("Label3")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(Control("Frame1"), Control("Picture1")->parentWidget());
  EXPECT_EQ(Control("Frame1"), Control("Label2")->parentWidget());
  // The test button lies below the client area: there, but never seen.
  EXPECT_GE(Control("test")->y(), form_->height());
  EXPECT_TRUE(Control("test")->isVisible());

  auto* tabs = Control<QTabWidget>("TabStrip1");
  ASSERT_EQ(tabs->count(), 4);
  const char* captions[] = {"Blue Sky", "Beach", "City", "Magenta"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tabs->tabText(i), captions[i]);
    // Each caption fits its tab, and all tabs fit the strip.
    EXPECT_LE(tabs->tabBar()->fontMetrics().horizontalAdvance(captions[i]),
              tabs->tabBar()->tabRect(i).width());
    EXPECT_LE(tabs->tabBar()->tabRect(i).right(), tabs->width());
  }
  EXPECT_EQ(tabs->currentIndex(), 0);

  struct ComboCase {
    const char* name;
    QStringList items;
  };
  for (const ComboCase& c : {ComboCase{"wallpaper", {"1", "2", "3", "4"}}, ComboCase{"Lines", {"Y", "N"}}}) {
    auto* combo = Control<QComboBox>(c.name);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    EXPECT_EQ(items, c.items) << c.name;
    EXPECT_TRUE(combo->isEditable()) << c.name;
  }

  // Every picture surface at the same place, at its own outer size.
  Theme& theme = form_->theme();
  struct SurfaceCase {
    Surface* surface;
    QSize size;
  };
  std::vector<SurfaceCase> surfaces;
  for (int p = 1; p <= 4; ++p) surfaces.push_back({&theme.screen(p), {178, 222}});
  for (int p = 1; p <= 4; ++p) surfaces.push_back({&theme.soft_key_bar(p), {178, 22}});
  surfaces.push_back({&theme.lines_overlay(), {178, 138}});
  surfaces.push_back({&theme.banner(), {178, 14}});
  surfaces.push_back({&theme.work_canvas(), {176, 220}});
  for (const SurfaceCase& c : surfaces) {
    SurfaceView* view = ViewOf(*c.surface);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->geometry(), QRect(QPoint(16, 40), c.size));
    EXPECT_EQ(view->objectName(), "pWindow");
  }
  EXPECT_EQ(form_->findChildren<SurfaceView*>().size(), 11u);
}

// Checks the whole stacking order of the window's children, then that it leaves palette 1's screen
// in view.
TEST_F(Form1Test, StackingOrderAndWhatShowsAtStart) {
  Theme& theme = form_->theme();
  // Top to bottom.
  std::vector<QWidget*> expected = {Control("Lines"), Control("test"), Control("wallpaper")};
  for (int p = 1; p <= 4; ++p) expected.push_back(ViewOf(theme.screen(p)));
  for (const char* name : {"TabStrip1", "Command2", "Command1", "Frame1"}) expected.push_back(Control(name));
  for (int p = 1; p <= 4; ++p) expected.push_back(ViewOf(theme.soft_key_bar(p)));
  for (Surface* s : {&theme.lines_overlay(), &theme.banner(), &theme.work_canvas()})
    expected.push_back(ViewOf(*s));
  for (const char* name : {"Label3", "Label1"}) expected.push_back(Control(name));

  // children() lists widgets bottom first; the dialog is a window of its own.
  std::vector<QWidget*> actual;
  // Each widget is put in at the front, which turns Qt's bottom-first list into the top-first
  // order of `expected`.
  for (QObject* child : form_->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow()) actual.insert(actual.begin(), w);
  }
  // Fatal, because the loop indexes both vectors by the size of one.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(actual[i], expected[i]) << "position " << i << ": " << actual[i]->objectName().toStdString();

  // Palette 1's screen is what the user sees, pixel for pixel as the phone
  // shows it; every asset surface lies inside the strip, under the screens.
  EXPECT_EQ(Shown(), ViewOf(theme.screen(1)));
  Image rendered = Rendered();
  EXPECT_TRUE(test::SameImage(rendered, AsPhoneShows(theme.screen(1).drawn())));
  // The strip covers x 8 to 200 and y 8 to 272. The 178 x 138 overlay at (16, 40) ends at x 193
  // and y 177, and the 176 x 220 canvas at x 191 and y 259.
  const QRect strip = Control("TabStrip1")->geometry();
  for (QWidget* asset : {ViewOf(theme.work_canvas()), ViewOf(theme.banner()), ViewOf(theme.lines_overlay())})
    EXPECT_TRUE(strip.contains(asset->geometry()));
}

TEST_F(Form1Test, TabClickBringsThatScreenToFrontAndRedrawsNothing) {
  const std::vector<Image> before = AllScreens();
  // Goes forwards, backwards and to palette 3 a second time, so a screen that was already in front
  // once must come up again.
  for (int p : {2, 4, 3, 1, 3}) {
    SCOPED_TRACE(p);
    ClickTab(p);
    EXPECT_EQ(form_->SelectedPalette(), p);
    EXPECT_EQ(Shown(), ViewOf(form_->theme().screen(p)));
    EXPECT_TRUE(test::SameImage(Rendered(), AsPhoneShows(form_->theme().screen(p).drawn())));
  }
  const std::vector<Image> after = AllScreens();
  for (int p = 0; p < kPaletteCount; ++p) EXPECT_TRUE(test::SameImage(before[p], after[p]));
}

TEST_F(Form1Test, StampDrawsOnSelectedPaletteAndSavesBeachPicture) {
  struct Case {
    int tab;  // 0: no tab click before the stamp
    int stamped;
  };
  // Both turns use the same window, so the first stamp on palette 1 is still there in the second.
  // The twin gathers the same stamps, which is why all four screens are compared each time.
  for (Case c : {Case{0, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.tab);
    if (c.tab) ClickTab(c.tab);
    // Without this the second turn could find the file left by the first. Removing a file that
    // isn't there is no error, so the first turn passes too.
    fs::remove(work_folder_ + "new.bmp");
    QTest::mouseClick(Control<QPushButton>("test"), Qt::LeftButton);
    Error err;
    ASSERT_TRUE(StampBanner(*twin_, c.stamped, &err)) << err.message;
    for (int p = 1; p <= kPaletteCount; ++p)
      EXPECT_TRUE(test::SameImage(form_->theme().screen(p).drawn(), twin_->screen(p).drawn())) << p;
    // Seen at once, on the screen shown.
    EXPECT_TRUE(test::SameImage(Rendered(), AsPhoneShows(twin_->screen(c.stamped).drawn())));
    // "new.bmp" is palette 2's stored picture: the Beach sample, unstamped.
    auto saved = PictureFile::Open(work_folder_ + "new.bmp", &err);
    auto sample = PictureFile::Open(std::string(SZ_ASSET_DIR) + "/sample2.bmp", &err);
    ASSERT_TRUE(saved && sample) << err.message;
    Image saved_pixels, sample_pixels;
    ASSERT_TRUE(saved->DecodeAll(kWhite, &saved_pixels, &err) && sample->DecodeAll(kWhite, &sample_pixels, &err));
    EXPECT_TRUE(test::SameImage(saved_pixels, sample_pixels));
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Form1Test, HiddenTestButtonTakesKeyboardFocus) {
  // Qt reports a focus widget only for the active window, so without this and the wait below
  // `focusWidget()` could be null.
  QApplication::setActiveWindow(form_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  Control("Lines")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Control("test"));
  QTest::keyClick(Control("test"), Qt::Key_Space);
  // The scratch folder starts without this file, so finding it shows that Space pressed the
  // button.
  EXPECT_TRUE(fs::exists(work_folder_ + "new.bmp"));
}

TEST_F(Form1Test, OpenDialogImportsIntoSelectedPalette) {
  ClickTab(2);
  PickInDialog(picture_.c_str());
  QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
  EXPECT_EQ(seen_title_, "BMP, JPG, GIF");
  EXPECT_EQ(seen_filters_, (QStringList{"Images (*.bmp *.jpg *.gif)",
                                        "All pictures and themes (*.bmp *.jpg *.jpeg *.gif *.png *.sis)"}));
  EXPECT_EQ(seen_filter_, seen_filters_.value(1)) << "every kind of file the program reads";
  EXPECT_EQ(seen_name_, "");
  EXPECT_TRUE(messages_.empty());

  Error err;
  // Default options match the untouched combo boxes, so the twin goes through the same import as
  // the window.
  ASSERT_TRUE(ImportPicture(*twin_, 2, picture_, TextOptions(), &err)) << err.message;
  for (int p = 1; p <= kPaletteCount; ++p)
    EXPECT_TRUE(test::SameImage(form_->theme().screen(p).drawn(), twin_->screen(p).drawn())) << p;
  EXPECT_TRUE(test::SameImage(Rendered(), AsPhoneShows(twin_->screen(2).drawn())));

  // The file name starts empty again on the next opening.
  PickInDialog(nullptr);
  QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
  EXPECT_EQ(seen_name_, "");
}

TEST_F(Form1Test, OptionsAreReadAsTypedWhenUsed) {
  // A lower-case "y" stays lower case, so lines are off for this import.
  auto* lines = Control<QComboBox>("Lines");
  lines->lineEdit()->clear();
  QTest::keyClicks(lines->lineEdit(), "y");
  // Return in an editable combo box can add the typed text as a new item, and the count below
  // checks that it doesn't.
  QTest::keyClick(lines->lineEdit(), Qt::Key_Return);
  auto* wallpaper = Control<QComboBox>("wallpaper");
  wallpaper->lineEdit()->clear();
  // No Return this time: the option must follow the text in the box even before it is confirmed.
  QTest::keyClicks(wallpaper->lineEdit(), "7");
  EXPECT_EQ(form_->options().lines(), "y");
  EXPECT_EQ(form_->options().wallpaper(), "7");
  EXPECT_EQ(lines->count(), 2);  // typed text is not added to the list

  form_->ImportFile(QString::fromStdString(picture_));
  TextOptions off;
  // Just the lines text is set on the twin. The wallpaper "7" typed above is not expected to
  // change what an import draws.
  off.lines_text = "y";
  Error err;
  ASSERT_TRUE(ImportPicture(*twin_, 1, picture_, off, &err));
  EXPECT_TRUE(test::SameImage(form_->theme().screen(1).drawn(), twin_->screen(1).drawn()));
}

// Covers three ways of ending up without a file: a cancelled dialog, an accepted one with no name,
// and a direct call with a null string.
TEST_F(Form1Test, CancelOrEmptyNameChangesNothing) {
  const std::vector<Image> before = AllScreens();
  PickInDialog(nullptr);  // Escape
  QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
  // Accepted with no file chosen: the dialog hands back no name.
  drive_dialog_ = [](QDialog&) { return int(QDialog::Accepted); };
  QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
  form_->ImportFile(QString());
  const std::vector<Image> after = AllScreens();
  for (int p = 0; p < kPaletteCount; ++p) EXPECT_TRUE(test::SameImage(before[p], after[p]));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Form1Test, UnreadablePictureShowsMessageAndLeavesScreen) {
  const std::string broken = dir_ + "/broken.bmp";
  {
    // Written in a block of its own that closes the file, so the text is on disk before the window
    // tries to read it.
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("this is not a picture", f);
    std::fclose(f);
  }
  const std::vector<Image> before = AllScreens();
  const Image shown = Rendered();
  PickInDialog(broken.c_str());
  QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
  // Exactly one message, and fatal if not, because the next lines read the first entry.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].startsWith("Couldn't ")) << messages_[0].toStdString();
  EXPECT_TRUE(messages_[0].contains(QString::fromStdString(broken))) << messages_[0].toStdString();
  const std::vector<Image> after = AllScreens();
  for (int p = 0; p < kPaletteCount; ++p) EXPECT_TRUE(test::SameImage(before[p], after[p]));
  EXPECT_TRUE(test::SameImage(Rendered(), shown));
}

TEST_F(Form1Test, DroppedPictureImportsOnlyOnScreenArea) {
  ClickTab(4);
  // The events below keep a pointer to this object and don't copy it, so it has to outlive them.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture_))});
  const std::vector<Image> before = AllScreens();
  // Outside the screen area (on the buttons' side): refused.
  QDragEnterEvent outside(QPoint(260, 120), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(form_.get(), &outside);
  EXPECT_FALSE(outside.isAccepted());
  QDropEvent drop_outside(QPointF(260, 120), Qt::CopyAction, &data, Qt::LeftButton, {});
  // The drop is sent although the drag was refused, so the drop handler must check the position
  // itself. x 260 is to the right of the views, which end at x 193.
  QApplication::sendEvent(form_.get(), &drop_outside);
  for (int p = 0; p < kPaletteCount; ++p) EXPECT_TRUE(test::SameImage(before[p], AllScreens()[p]));

  QDragEnterEvent enter(QPoint(100, 150), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(form_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 150), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(form_.get(), &drop);
  Error err;
  ASSERT_TRUE(ImportPicture(*twin_, 4, picture_, TextOptions(), &err));
  for (int p = 1; p <= kPaletteCount; ++p)
    EXPECT_TRUE(test::SameImage(form_->theme().screen(p).drawn(), twin_->screen(p).drawn())) << p;
}

TEST_F(Form1Test, SaveSisShowsBusyCursorThenOutcome) {
  ExportResult done;
  done.ok = true;
  done.sis_path = "/w/skinwright.sis";
  // The export succeeded but left a file behind: still a success that offers its folder, with the
  // warning on a line of its own.
  ExportResult done_with_leftovers = done;
  done_with_leftovers.warnings = {"Couldn't delete '/w/EidPic.mbm': the clean-up left it behind"};
  ExportResult failed;
  failed.failed_step = ExportStep::kBuildPackage;
  failed.message = "Couldn't build '/w/skinwright.sis': makesis ended with exit code 1";
  failed.tool_output = "skinwright.pkg(6) : error: file not found";
  struct Case {
    ExportResult result;
    QString message;
    QString details;
  };
  const Case cases[] = {
      {done, "Saved the theme as '/w/skinwright.sis', in the folder '/w'.", ""},
      {done_with_leftovers,
       "Saved the theme as '/w/skinwright.sis', in the folder '/w'.\n"
       "Couldn't delete '/w/EidPic.mbm': the clean-up left it behind",
       ""},
      {failed,
       "Save SIS failed at step 10 of 11 (build the installation file).\n\n"
       "Couldn't build '/w/skinwright.sis': makesis ended with exit code 1",
       "skinwright.pkg(6) : error: file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    bool busy = false;
    const Options* seen_options = nullptr;
    // Notes the cursor from inside the export, the moment when it should show that the program is
    // busy. The function refers to locals of this pass, so it serves only the click below.
    save_sis_ = [&](Theme&, const Options& options, const ExportSetup&) {
      busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      seen_options = &options;
      return c.result;
    };
    // `offered_folder_` is not cleared and grows with each pass, so the check below reads its last
    // entry.
    messages_.clear();
    details_.clear();
    QTest::mouseClick(Control<QPushButton>("Command2"), Qt::LeftButton);
    EXPECT_TRUE(busy);
    // Compares addresses: the export must be given the window's own options, not a copy made
    // earlier.
    EXPECT_EQ(seen_options, &form_->options());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], c.message);
    EXPECT_EQ(details_.back(), c.details);
    EXPECT_EQ(offered_folder_.back(), c.result.ok) << "only a saved theme offers its folder";
  }
  EXPECT_TRUE(opened_folders_.empty()) << "nothing is opened unless asked";
}

// The real export with our bmconv and makesis: an imported picture in, the
// installation file out, nothing of the work left behind.
TEST_F(Form1Test, SaveSisEndToEnd) {
  // The export works in the scratch folder, so the companion files are put there first. The list
  // at the end expects to find them again, which shows that the clean-up spares them.
  for (const char* companion : {"stowfix.dat", "unstow.dat"})
    fs::copy_file(std::string(SZ_ASSET_DIR) + "/" + companion, work_folder_ + companion);
  ClickTab(3);
  PickInDialog(picture_.c_str());
  QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
  ASSERT_TRUE(messages_.empty());

  // Set before the save, because the message box is answered while the click on Command2 is still
  // being handled.
  click_open_folder_ = true;
  QTest::mouseClick(Control<QPushButton>("Command2"), Qt::LeftButton);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QString("Saved the theme as '%1skinwright.sis', in the folder '%2'.")
                              .arg(work_folder_.c_str(), dir_.c_str()));
  EXPECT_EQ(opened_folders_, std::vector<QString>{QString(dir_.c_str())});
  EXPECT_GT(fs::file_size(work_folder_ + "skinwright.sis"), 1000u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"skinwright.sis", "stowfix.dat", "stripes.bmp", "unstow.dat"}));
}

// Without the converters the window says which step failed and why.
TEST_F(Form1Test, SaveSisWithoutConvertersSaysWhichStepFailed) {
  // Nor a converter installed elsewhere on the machine.
  test::ScopedEnvironment search_path("PATH", dir_);
  // Changes the program folder in a copy of the setup and then calls the real export, so the
  // failure and its wording come from the export itself.
  save_sis_ = [this](Theme& theme, const Options& options, const ExportSetup& setup) {
    ExportSetup without_tools = setup;
    without_tools.program_folder = dir_;  // holds no bmconv or makesis
    return SaveSis(theme, options, without_tools);
  };
  QTest::mouseClick(Control<QPushButton>("Command2"), Qt::LeftButton);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].startsWith("Save SIS failed at step 6 of 11 (convert the idle pictures).\n\nCouldn't "))
      << messages_[0].toStdString();
  EXPECT_FALSE(fs::exists(work_folder_ + "skinwright.sis"));
}

TEST(StartUpTest, EntersProgramFolderAndSetsWorkFolder) {
  // The current folder belongs to the whole process. It is put back at the end so that later tests
  // start where this one did.
  const fs::path before = fs::current_path();
  struct Case {
    QString folder;
    std::string work_folder;
  };
  // A separator is added whatever the folder ends with, so "/" gives "//", which still names the
  // root.
  const Case cases[] = {{"/tmp", "/tmp/"}, {"/", "//"}};
  test::TempFolder user;
  for (const Case& c : cases) {
    // This call also changes the current folder, which the next line checks, so the two lines
    // can't be swapped.
    EXPECT_EQ(StartUp(c.folder, user.path()).asset_folder, c.work_folder);
    EXPECT_EQ(fs::current_path(), fs::path(c.folder.toStdString()));
  }
  fs::current_path(before);
}

// Without a display the program says where to turn instead of letting Qt
// abort.
TEST(StartUpTest, WithoutDisplayPointsAtTheCommandLine) {
  test::ScopedEnvironment no_platform("QT_QPA_PLATFORM", "");
  test::ScopedEnvironment no_x("DISPLAY", "");
  test::ScopedEnvironment no_wayland("WAYLAND_DISPLAY", "");
  // Runs the program as a process of its own, which inherits the environment set above and whose
  // exit code and error text can be read.
  const test::ToolRun run = test::RunTool(test::BuiltProgram("SkinwrightZorb"), {});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, std::string(kNoDisplayMessage) + "\n");
  EXPECT_NE(run.err.find("skinwright-cli"), std::string::npos);
}

// A dropped ".sis" replaces the four screens and sets both combo boxes; over
// changed screens the window asks first, and "No" keeps everything.
TEST_F(Form1Test, DroppedThemeAsksOverChangedScreensThenReplacesThemAndTheOptions) {
  const std::string sis = dir_ + "/friend.sis";
  // The fixture's two arguments are the options stored in the theme: they come back below as lines
  // "N" and wallpaper "4", both unlike the window's "Y" and "1".
  test::WriteBytes(sis, test::ThemeSisFixture(false, 4).Sis());
  // Changes palette 1 so that the drop has something to overwrite; the question depends on that.
  // The twin gets the same change to stay comparable.
  form_->ImportFile(QString::fromStdString(picture_));
  ASSERT_TRUE(ImportPicture(*twin_, 1, picture_, TextOptions(), nullptr));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(sis))});
  // Sends the drag and then the drop, as a real one would arrive. The question is answered inside
  // the second event, so when this returns the outcome is settled.
  const auto drop = [&] {
    QDragEnterEvent enter(QPoint(100, 150), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(100, 150), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form_.get(), &event);
  };
  const auto expect_screens_as_twin = [&] {
    for (int p = 1; p <= kPaletteCount; ++p)
      EXPECT_TRUE(test::SameImage(form_->theme().screen(p).drawn(), twin_->screen(p).drawn())) << p;
  };

  drop();  // answered No
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(questions_[0].contains(QString::fromStdString(sis))) << questions_[0].toStdString();
  expect_screens_as_twin();
  // Joins both options into one text, so "Y1" means lines "Y" and wallpaper "1".
  EXPECT_EQ(form_->options().lines() + form_->options().wallpaper(), "Y1");

  answer_yes_ = true;
  drop();
  // The refused drop left the import in place, so the same drop has to ask a second time.
  EXPECT_EQ(questions_.size(), 2u);
  SisTheme read;
  // Reads the same file through the core and applies it to the twin, so the expected screens don't
  // depend on the window's handling of the drop.
  ASSERT_TRUE(ReadSisThemeFile(sis, &read, nullptr));
  ApplySisTheme(*twin_, read);
  expect_screens_as_twin();
  EXPECT_TRUE(test::SameImage(Rendered(), AsPhoneShows(twin_->screen(1).drawn())));
  EXPECT_EQ(form_->options().lines() + form_->options().wallpaper(), "N4");
  EXPECT_TRUE(messages_.empty());
}

// F1 opens the About box, with the program's icon, wherever the focus is;
// its button opens the work folder.
TEST_F(Form1Test, F1ShowsTheAboutBoxWhichOpensTheWorkFolder) {
  click_open_folder_ = true;
  Control("Lines")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  ASSERT_EQ(boxes_, std::vector<QString>{"about: About Skinwright Zorb"});
  EXPECT_EQ(messages_[0].toStdString(), AboutMessage(work_folder_).text);
  EXPECT_EQ(opened_folders_, std::vector<QString>{QString::fromStdString(work_folder_)});
  EXPECT_EQ(Control<QComboBox>("Lines")->currentText(), "Y") << "F1 went to the window";
}

}  // namespace
}  // namespace sz

namespace sz {
namespace {

// "Open Folder" with no file manager set up says so, the path selectable.
TEST_F(Form1Test, AFolderTheDesktopCannotOpenIsToldWithThePathToCopy) {
  click_open_folder_ = true;
  folder_opens_ = false;
  form_->Tell({false, "Saved.", {}, work_folder_});
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(opened_folders_, std::vector<QString>{QString::fromStdString(work_folder_)});
  EXPECT_TRUE(messages_[1].startsWith("Couldn't open the folder '" +
                                      QString::fromStdString(work_folder_) + "': "))
      << messages_[1].toStdString();
  EXPECT_FALSE(offered_folder_[1]);
  EXPECT_TRUE(selectable_[1]) << "the path can be copied";

  folder_opens_ = true;
  form_->Tell({false, "Saved.", {}, work_folder_});
  EXPECT_EQ(messages_.size(), 3u) << "an opened folder tells nothing more";
}

// The window's icon is the menu entry's: the drawing the build writes into
// the program folder, every size of it; the About box shows it too.
TEST(Form1IconTest, TheMenuEntrysDrawingInEverySize) {
  test::TempFolder work;
  const std::string run = std::string(SZ_RUN_DIR) + "/";
  QImage about_icon;
  Form1::Seams seams;
  seams.run_modal = [&](QDialog& dialog) {
    about_icon = static_cast<QMessageBox&>(dialog).iconPixmap().toImage();
    return int(QMessageBox::Ok);
  };
  Form1 form(LoadTheme(work.path()), run, seams);
  const QIcon icon = form.windowIcon();
  QList<QSize> sizes;
  for (int size : {16, 32, 48, 64, 128, 256}) sizes << QSize(size, size);
  EXPECT_EQ(icon.availableSizes(), sizes);
  const std::vector<std::string> files = IconFiles(run);
  ASSERT_EQ(files.size(), 6u);
  const QImage drawn48(QString::fromStdString(files[2]));
  ASSERT_EQ(drawn48.size(), QSize(48, 48));
  const auto same = [](const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
           b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  EXPECT_TRUE(same(icon.pixmap(48).toImage(), drawn48));
  QTest::keyClick(&form, Qt::Key_F1);
  EXPECT_TRUE(same(about_icon, drawn48));
}

// The first-run notice waits for the window to be painted, then shows in a
// box of the window's own, centred on it, as information.
TEST(QtHostTest, TheNoticeComesOverThePaintedWindowAsInformation) {
  test::TempFolder work;
  QtHost host(*qApp, {});
  host.ShowWindow(LoadTheme(work.path()), std::string(SZ_ASSET_DIR) + "/");
  Form1* form = host.form();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->windowHandle() && form->windowHandle()->isExposed())
      << "shown and painted before anything is told over it";
  struct Seen {
    bool shown = false;
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QPoint centre;
  } seen;
  // Looked at from inside the box's own loop, then closed.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {box->isVisible(), box->parentWidget(), box->icon(), box->text(),
            box->frameGeometry().center()};
    box->accept();
  });
  const std::string text = "Skinwright Zorb keeps your work in '/home/me/'.";
  host.ShowNotice({false, text, {}, {}});
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.parent, form);
  EXPECT_EQ(seen.icon, QMessageBox::Information);
  EXPECT_EQ(seen.text.toStdString(), text);
  // Qt centres the box by its size before its last layout: near the
  // window's centre, never in a corner of the screen.
  const QRect window = form->frameGeometry();
  EXPECT_TRUE(window.adjusted(window.width() / 4, window.height() / 4, -window.width() / 4,
                              -window.height() / 4)
                  .contains(seen.centre))
      << seen.centre.x() << "," << seen.centre.y();
}

}  // namespace
}  // namespace sz

namespace sz {
namespace {

// A folder and a file named in Cyrillic and with an umlaut: Save SIS as
// writes there and says so, and opening that theme asks with the name as
// it is, then reads it.
TEST_F(Form1Test, ANameInCyrillicOrWithUmlautsIsShownAndUsedAsItIs) {
  const std::string folder = dir_ + "/тест ü";
  fs::create_directories(fs::u8path(folder));
  const std::string sis = folder + "/тема.sis";
  for (const char* companion : {"stowfix.dat", "unstow.dat"})
    fs::copy_file(std::string(SZ_ASSET_DIR) + "/" + companion, work_folder_ + companion);
  PickInDialog(sis.c_str());
  QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_FALSE(messages_.empty());
  EXPECT_TRUE(messages_.back().startsWith(QString::fromUtf8("Saved the theme as '") +
                                          QString::fromStdString(sis) + "'"))
      << messages_.back().toStdString();
  EXPECT_TRUE(fs::is_regular_file(fs::u8path(sis)));

  Control<QPushButton>("test")->click();  // a change no save wrote
  answer_yes_ = true;
  const std::size_t told = messages_.size();
  form_->ImportFile(QString::fromStdString(sis));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(questions_[0].startsWith("Open the theme '" + QString::fromStdString(sis) + "'?"))
      << questions_[0].toStdString();
  EXPECT_EQ(messages_.size(), told) << messages_.back().toStdString();
  SisTheme read;
  ASSERT_TRUE(ReadSisThemeFile(sis, &read, nullptr));
  ApplySisTheme(*twin_, read);
  EXPECT_TRUE(test::SameImage(form_->theme().screen(1).drawn(), twin_->screen(1).drawn()))
      << "the stamp is gone: the theme was read from there";
}

}  // namespace
}  // namespace sz
