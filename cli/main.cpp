#include <iostream>

#include "cli/cli.h"
#include "host/process.h"

int main(int argc, char** argv) {
  sz::CliArgs args;
  sz::Error err;
  if (!sz::ParseCliArgs(std::vector<std::string>(argv + 1, argv + argc), &args, &err)) {
    std::cerr << err.message << '\n';
    return sz::kCliBadArguments;
  }
  return sz::RunCli(args, sz::ThisProgramFolder(), std::cout, std::cerr);
}
