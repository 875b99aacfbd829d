#include "app/startup.h"

#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/form1.h"
#include "app/form_logic.h"
#include "editor/theme.h"
#include "os/process.h"
#include "os/settings.h"
#include "os/translate.h"

namespace sz {
namespace {

// Calls `action` at the first paint of the object it watches, then removes
// itself.
class FirstPaint : public QObject {
 public:
  FirstPaint(Form1& form, std::function<void(Form1&)> action)
      : QObject(&form), form_(form), action_(std::move(action)) {
    form.installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && action_) {
      auto action = std::move(action_);
      action_ = nullptr;
      form_.removeEventFilter(this);
      action(form_);
    }
    return false;
  }

 private:
  Form1& form_;
  std::function<void(Form1&)> action_;
};

}  // namespace

StartPlaces StartUp(const QString& program_folder, const std::string& user_folder) {
  // Paths travel to the core as UTF-8 text (os/utf8_path.h).
  return StartUp(QDir::toNativeSeparators(program_folder).toStdString(), user_folder);
}

QtHost::QtHost(QApplication& app, const std::function<void(Form1&)>& on_shown,
               Form1::Seams seams)
    : app_(app), on_shown_(on_shown), seams_(std::move(seams)) {}

QtHost::~QtHost() = default;

void QtHost::ShowStartFailure(const Message& failure) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(Tr(kMessageTitle)),
                  QString::fromStdString(failure.text), QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(QString::fromUtf8(Tr("OK")));
  box.exec();
}

void QtHost::ShowWindow(std::unique_ptr<Theme> theme, const std::string& asset_folder) {
  form_ = std::make_unique<Form1>(std::move(theme), asset_folder, seams_);
  if (on_shown_) new FirstPaint(*form_, on_shown_);
  // Returns once the window is painted, so a box shown next is placed over
  // it: before that, the window manager has not placed the window yet and a
  // box centred on it lands in the screen's corner. The window manager may
  // never show it (a minimised start): then after a while all the same.
  QEventLoop painted;
  bool done = false;
  auto* waiting = new FirstPaint(*form_, [&](Form1&) {
    done = true;
    painted.quit();
  });
  QTimer::singleShot(kShowWait, &painted, &QEventLoop::quit);
  form_->show();
  if (!done) painted.exec(QEventLoop::ExcludeUserInputEvents);
  delete waiting;  // a paint after the wait must not reach the loop, gone by then
}

void QtHost::ShowNotice(const Message& notice) { form_->Tell(notice); }

void QtHost::OpenFile(const std::string& path) { form_->ImportFile(QString::fromStdString(path)); }

int QtHost::RunUntilClosed() { return app_.exec(); }

int RunProgram(QApplication& app, const QString& program_folder,
               const std::vector<std::string>& args,
               const std::function<void(Form1&)>& on_shown) {
  Form1::Seams seams;
  seams.settings_path = UserSettingsPath();
  seams.pictures_folder = UserPicturesFolder();
  QtHost host(app, on_shown, std::move(seams));
  return RunProgram(host, QDir::toNativeSeparators(program_folder).toStdString(), args);
}

}  // namespace sz
