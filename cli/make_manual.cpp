// make-cli-manual: writes skinwright-cli's manual page at build time, its
// OPTIONS section from the option table (cli/cli_options.h) and the rest from
// the page around it (cli/skinwright-cli.1.in), where a line "@OPTIONS@"
// stands for the list. With --readme it prints the README's option table
// instead, to paste between its markers.
//   make-cli-manual PAGE.1.in PAGE.1
//   make-cli-manual --readme
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/cli_options.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--readme") {
    std::cout << sz::ReadmeOptions();
    return 0;
  }
  if (argc != 3) {
    std::cerr << "Usage: make-cli-manual PAGE.1.in PAGE.1 | --readme\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "Couldn't read '" << argv[1] << "'\n";
    return 1;
  }
  std::ostringstream page;
  int placed = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == "@OPTIONS@") {
      page << sz::ManualOptions();
      ++placed;
    } else {
      page << line << '\n';
    }
  }
  // A page without its list, or with two, is a mistake in the template.
  if (placed != 1) {
    std::cerr << "Couldn't use '" << argv[1] << "': it must hold one line @OPTIONS@, not "
              << placed << '\n';
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "Couldn't write '" << argv[2] << "'\n";
    return 1;
  }
  return 0;
}
