// SkinwrightZorb: the program users start. It runs from its own folder, where
// the build puts the assets, the converters and the companion files. Its one
// option, "--language CODE", chooses the language for this run (Qt's own,
// such as -platform, still work); "skinwright-zorb FILE" opens FILE as the
// Open dialog does.
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "app/form1.h"
#include "app/form_logic.h"
#include "app/startup.h"
#include "os/process.h"
#include "os/settings.h"
#include "os/translate.h"
#include "os/utf8_path.h"

int main(int argc, char** argv) {
  // Before the first text is made: the line below may be one.
  const std::string language = sz::SetStartLanguage(
      sz::ProgramArguments(argc, argv), sz::UserSettingsPath(), sz::ThisProgramFolder());
  // Qt aborts when it finds no display; say what to do instead.
  if (!sz::HasDisplay({argv, argv + argc}, [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
      })) {
    std::fprintf(stderr, "%s\n", sz::Tr(sz::kNoDisplayMessage));
    return 1;
  }
  QApplication app(argc, argv);
  // Qt's start sets the locale from the environment again, and under the
  // "C" locale gettext reads no chosen language: chosen once more.
  sz::SetLanguage(language);
  sz::UseQtTranslations();
  // Qt has taken its own options out of argc and argv by now.
  return sz::RunProgram(app, QCoreApplication::applicationDirPath(),
                        sz::ProgramArguments(argc, argv));
}
