// How messages name the converters. The export's command lines name them as
// the Windows programs they were ("bmconv.exe", "makesis.exe"); on other
// platforms our converters have no extension, and the runner finds them by
// the name without it, so that is the name the user sees.
#pragma once

#include <string>

namespace sz {

// `program` (the first word of a command line) as this platform names it:
// unchanged on Windows; elsewhere without a final ".exe" (any case). A
// script ("mybat.bat") is a file and keeps its name everywhere.
std::string ToolDisplayName(const std::string& program);

// `command_line` with its first word as ToolDisplayName gives it, for
// progress lines.
std::string ToolDisplayCommand(const std::string& command_line);

}  // namespace sz
