// SkinwrightZorb: the program users start. It runs from its own folder, where
// the build puts the assets, the converters and the companion files. It takes
// no command-line options of its own (Qt's, such as -platform, still work).
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "app/form_logic.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  // Qt aborts when it finds no display; say what to do instead.
  if (!sz::HasDisplay({argv, argv + argc}, [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
      })) {
    std::fprintf(stderr, "%s\n", sz::kNoDisplayMessage);
    return 1;
  }
  QApplication app(argc, argv);
  return sz::RunProgram(app, QCoreApplication::applicationDirPath());
}
