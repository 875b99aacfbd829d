// Start-up, and the program's whole run.
#pragma once

#include <functional>
#include <string>

#include <QApplication>
#include <QString>

namespace sz {

class Form1;

// Makes `program_folder` the current folder and runs the manifest step
// (which may relaunch the program and not return). Returns the work folder:
// the program folder followed by one separator, even when the folder already
// ends in one (a program in "/" gets "//", which names the same folder).
std::string StartUp(const QString& program_folder);

// The program: start-up in `program_folder`, the theme loaded from the assets
// there, the window shown; returns the exit code when the window is closed.
// `on_shown`, when given, runs once the window has first been painted (the
// start-up benchmark stops its clock there).
int RunProgram(QApplication& app, const QString& program_folder,
               const std::function<void(Form1&)>& on_shown = {});

}  // namespace sz
