// bmconv: the phone's multi-bitmap converter (see bmconv_cli.h).
#include <cstdio>
#include <string>
#include <vector>

#include "os/utf8_path.h"
#include "tools/bmconv/bmconv_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = sz::ProgramArguments(argc, argv);
  std::string out, err;
  const int code = sz::RunBmconv(args, std::string(), &out, &err);
  // The SDK tool's text goes to standard output as it stands; our detailed
  // reasons go to standard error.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
