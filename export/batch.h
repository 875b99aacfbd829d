// A small command interpreter for batch files, standing in for the
// platform's. It knows what our clean-up script uses:
//   del NAME [NAME...]   (also `erase`)
// Names are plain file names in the working folder, optionally in double
// quotes, matched case-insensitively as the platform's file system does
// (ASCII letters only; other characters must match exactly). A name that
// matches nothing is skipped silently; a hidden or system file, or a folder,
// is left alone. `rem` and `::` lines are comments, a leading '@' is ignored,
// and any other command gets the platform's "is not recognized" message while
// the script goes on.
#pragma once

#include <string>
#include <string_view>

namespace sz {

// True for a name the platform hands to its command interpreter (".bat",
// ".cmd", any case).
bool IsBatchFileName(std::string_view name);

// Runs the lines of `script` (CRLF, LF or CR line ends) in `working_folder`,
// appending the interpreter's messages to *output (may be null). Returns 0
// when every line ran cleanly, 1 otherwise, like the interpreter's exit code.
int RunBatchScript(std::string_view script, const std::string& working_folder,
                   std::string* output);

// Reads the whole script first and then runs it, so the script may delete
// itself. Returns false (with a message in *output) when it cannot be read.
bool RunBatchFile(const std::string& path, const std::string& working_folder, int* exit_code,
                  std::string* output);

}  // namespace sz
