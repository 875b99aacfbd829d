#include <iostream>

#include "cli/cli.h"
#include "os/process.h"
#include "os/translate.h"
#include "os/utf8_path.h"

int main(int argc, char** argv) {
  // The desktop's language until --language says otherwise.
  sz::SetLanguage("");
  return sz::CliMain(sz::ProgramArguments(argc, argv), sz::ThisProgramFolder(), std::cout,
                     std::cerr);
}
