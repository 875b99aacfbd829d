// Start-up, and the program's whole run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QString>

#include "app/form_logic.h"

namespace sz {

class Form1;

// StartUp of app/form_logic.h for a folder as Qt names it.
StartPlaces StartUp(const QString& program_folder, const std::string& user_folder = "");

// The program on Qt: RunProgram of app/form_logic.h, which decides the
// order, in `program_folder`, with the arguments Qt left (the file to open);
// returns the exit code when the window is closed. `on_shown`, when given,
// runs once the window has first been painted (the start-up benchmark stops
// its clock there).
int RunProgram(QApplication& app, const QString& program_folder,
               const std::vector<std::string>& args = {},
               const std::function<void(Form1&)>& on_shown = {});

}  // namespace sz
