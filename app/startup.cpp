#include "app/startup.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMessageBox>

#include "app/form1.h"
#include "app/form_logic.h"
#include "editor/theme.h"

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
  return StartUp(QFile::encodeName(QDir::toNativeSeparators(program_folder)).toStdString(),
                 user_folder);
}

int RunProgram(QApplication& app, const QString& program_folder,
               const std::function<void(Form1&)>& on_shown) {
  const StartPlaces places = StartUp(program_folder);
  Message failure;
  std::unique_ptr<Theme> theme = LoadStartTheme(places.asset_folder, places.work_folder, &failure);
  if (!theme) {
    QMessageBox::critical(nullptr, kMessageTitle, QString::fromStdString(failure.text));
    return 1;
  }
  Form1 form(std::move(theme), places.asset_folder);
  if (on_shown) new FirstPaint(form, on_shown);
  form.show();
  if (!places.notice.text.empty()) form.Tell(places.notice);
  return app.exec();
}

}  // namespace sz
