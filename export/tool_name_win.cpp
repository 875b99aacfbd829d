/*
 * Returns the program name unchanged, since Windows programs keep their extension.
 */
#include "export/tool_name.h"

namespace sz {

std::string ToolDisplayName(const std::string& program) { return program; }

}  // namespace sz
