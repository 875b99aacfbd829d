// makesis: package script in, installation file out. See commands.h.
#include <iostream>
#include <string>
#include <vector>

#include "tools/makesis/commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int rc = sz::RunMakesis(args, std::cout);
  std::cout.flush();
  return rc;
}
