// The two command-line tools as functions, so tests run them in-process.
// `args` excludes the program name; console text goes to `out`; the result
// is the exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sz {

// makesis [-h] [-v] [-d dir] file.pkg [out.sis]
// Builds the installation file from a package script. On any fault it prints
// `file(line) : error: text` (plus the line and a caret) and returns 1
// without creating or changing the output; an existing output is replaced
// only by a complete new file.
int RunMakesis(const std::vector<std::string>& args, std::ostream& out);

// dumpsis [-x dir] file.sis
// Lists a SIS file and checks its CRC and UID checksum (1 when either is
// wrong or the file cannot be read); -x also writes every shipped file into `dir`.
int RunDumpsis(const std::vector<std::string>& args, std::ostream& out);

}  // namespace sz
