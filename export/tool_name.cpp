#include "export/tool_name.h"

namespace sz {

std::string ToolDisplayCommand(const std::string& command_line) {
  // The export's command lines start with a bare program name, never a
  // quoted one.
  const std::size_t end = command_line.find(' ');
  if (end == std::string::npos) return ToolDisplayName(command_line);
  return ToolDisplayName(command_line.substr(0, end)) + command_line.substr(end);
}

}  // namespace sz
