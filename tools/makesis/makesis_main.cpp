// makesis: package script in, installation file out. See commands.h.
#include <iostream>
#include <string>
#include <vector>

#include "os/utf8_path.h"
#include "tools/makesis/commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = sz::ProgramArguments(argc, argv);
  const int rc = sz::RunMakesis(args, std::cout);
  std::cout.flush();
  return rc;
}
