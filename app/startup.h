// Start-up, and the program's whole run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QString>

#include "app/form1.h"
#include "app/form_logic.h"

namespace sz {

// StartUp of app/form_logic.h for a folder as Qt names it.
StartPlaces StartUp(const QString& program_folder, const std::string& user_folder = "");

// The program's start on Qt (ProgramHost): a message box with no window
// behind it, or the window over the application's event loop.
class QtHost : public ProgramHost {
 public:
  // `on_shown` (may be empty) runs at the window's first paint; `seams` are
  // the window's (tests).
  QtHost(QApplication& app, const std::function<void(Form1&)>& on_shown,
         Form1::Seams seams = {});
  ~QtHost() override;
  void ShowStartFailure(const Message& failure) override;
  // Returns once the window has been painted (or after kShowWait when the
  // window manager never shows it).
  void ShowWindow(std::unique_ptr<Theme> theme, const std::string& asset_folder) override;
  // A message box parented to the window, which Qt centres on it.
  void ShowNotice(const Message& notice) override;
  void OpenFile(const std::string& path) override;
  int RunUntilClosed() override;
  Form1* form() const { return form_.get(); }

  static constexpr int kShowWait = 2000;  // milliseconds

 private:
  QApplication& app_;
  std::function<void(Form1&)> on_shown_;
  Form1::Seams seams_;
  std::unique_ptr<Form1> form_;
};

// The program on Qt: RunProgram of app/form_logic.h, which decides the
// order, in `program_folder`, with the arguments Qt left (the file to open);
// returns the exit code when the window is closed. `on_shown`, when given,
// runs once the window has first been painted (the start-up benchmark stops
// its clock there).
int RunProgram(QApplication& app, const QString& program_folder,
               const std::vector<std::string>& args = {},
               const std::function<void(Form1&)>& on_shown = {});

}  // namespace sz
