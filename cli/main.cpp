/*
 * Parses the command line, reports a bad one on standard error, and otherwise returns RunCli's
 * code as the exit status.
 */
#include <iostream>

#include "cli/cli.h"
#include "os/process.h"
#include "os/utf8_path.h"

int main(int argc, char** argv) {
  sz::CliArgs args;
  sz::Error err;
  if (!sz::ParseCliArgs(sz::ProgramArguments(argc, argv), &args, &err)) {
    std::cerr << err.message << '\n';
    return sz::kCliBadArguments;
  }
  return sz::RunCli(args, sz::ThisProgramFolder(), std::cout, std::cerr);
}
