/*
 * Strips a final ".exe" by comparing the last four characters in lower case.
 */
#include "export/tool_name.h"

namespace sz {

std::string ToolDisplayName(const std::string& program) {
  constexpr char kExe[] = ".exe";
  constexpr std::size_t kLength = sizeof kExe - 1;
  // A name that is just ".exe" is kept, never cut to nothing.
  if (program.size() <= kLength) return program;
  for (std::size_t i = 0; i < kLength; ++i) {
    char c = program[program.size() - kLength + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != kExe[i]) return program;
  }
  return program.substr(0, program.size() - kLength);
}

}  // namespace sz
