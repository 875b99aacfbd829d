#include <iostream>

#include "cli/cli.h"
#include "os/process.h"
#include "os/utf8_path.h"

int main(int argc, char** argv) {
  return sz::CliMain(sz::ProgramArguments(argc, argv), sz::ThisProgramFolder(), std::cout,
                     std::cerr);
}
