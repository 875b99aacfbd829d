// SkinwrightZorb: the program users start. It runs from its own folder, where
// the build puts the assets, the converters and the companion files. It takes
// no command-line options of its own (Qt's, such as -platform, still work);
// "skinwright-zorb FILE" opens FILE as the Open dialog does.
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "app/form_logic.h"
#include "app/startup.h"
#include "os/translate.h"
#include "os/utf8_path.h"

int main(int argc, char** argv) {
  // The desktop's language, for every text from here on.
  sz::SetLanguage("");
  // Qt aborts when it finds no display; say what to do instead.
  if (!sz::HasDisplay({argv, argv + argc}, [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
      })) {
    std::fprintf(stderr, "%s\n", sz::Tr(sz::kNoDisplayMessage));
    return 1;
  }
  // The desktop's language (LANGUAGE first), from the program folder's catalogues.
  sz::SetLanguage("");
  QApplication app(argc, argv);
  // Qt has taken its own options out of argc and argv by now.
  return sz::RunProgram(app, QCoreApplication::applicationDirPath(),
                        sz::ProgramArguments(argc, argv));
}
