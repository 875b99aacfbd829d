// dumpsis: lists, checks and unpacks an installation file. See commands.h.
#include <iostream>
#include <string>
#include <vector>

#include "tools/makesis/commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int rc = sz::RunDumpsis(args, std::cout);
  std::cout.flush();
  return rc;
}
