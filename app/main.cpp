// SkinwrightZorb: the program users start. It runs from its own folder, where
// the build puts the assets, the converters and the companion files. It takes
// no command-line options of its own (Qt's, such as -platform, still work).
#include <QApplication>

#include "app/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return sz::RunProgram(app, QCoreApplication::applicationDirPath());
}
