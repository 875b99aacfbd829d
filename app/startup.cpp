#include "app/startup.h"

#include <QDir>
#include <QEvent>
#include <QMessageBox>

#include "app/form1.h"
#include "app/form_logic.h"
#include "editor/theme.h"
#include "os/process.h"
#include "os/settings.h"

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

namespace {

// The program's start on Qt: a message box with no window behind it, then
// the window over the application's event loop.
class QtHost : public ProgramHost {
 public:
  QtHost(QApplication& app, const std::function<void(Form1&)>& on_shown)
      : app_(app), on_shown_(on_shown) {}

  void ShowStartFailure(const Message& failure) override {
    QMessageBox::critical(nullptr, kMessageTitle, QString::fromStdString(failure.text));
  }
  void ShowWindow(std::unique_ptr<Theme> theme, const std::string& asset_folder) override {
    Form1::Seams seams;
    seams.settings_path = UserSettingsPath();
    seams.pictures_folder = UserPicturesFolder();
    form_ = std::make_unique<Form1>(std::move(theme), asset_folder, std::move(seams));
    if (on_shown_) new FirstPaint(*form_, on_shown_);
    form_->show();
  }
  void ShowNotice(const Message& notice) override { form_->Tell(notice); }
  void OpenFile(const std::string& path) override {
    form_->ImportFile(QString::fromStdString(path));
  }
  int RunUntilClosed() override { return app_.exec(); }

 private:
  QApplication& app_;
  const std::function<void(Form1&)>& on_shown_;
  std::unique_ptr<Form1> form_;
};

}  // namespace

int RunProgram(QApplication& app, const QString& program_folder,
               const std::vector<std::string>& args,
               const std::function<void(Form1&)>& on_shown) {
  QtHost host(app, on_shown);
  return RunProgram(host, QDir::toNativeSeparators(program_folder).toStdString(), args);
}

}  // namespace sz
