#include <windows.h>

#include "export/runner.h"
#include "os/win32_win.h"

namespace sz {

// The system's own command interpreter runs the script, taken from the
// system folder so that no cmd.exe elsewhere on the search path can stand in.
ProcessResult RunBatchCommand(const std::string& path, const std::string& command_line,
                              const std::string& working_folder, bool capture_output,
                              std::chrono::milliseconds time_limit) {
  wchar_t system[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  ProcessRequest request;
  // cmd /c drops the first and the last quote of what follows when it starts
  // with one, so the whole command goes in one more pair.
  request.command_line = "\"" + Utf8FromUtf16(std::wstring_view(system, n)) +
                         "\\cmd.exe\" /c \"\"" + path + "\"";
  const std::string_view arguments = CommandLineArguments(command_line);
  if (!arguments.empty()) request.command_line.append(" ").append(arguments);
  request.command_line += "\"";
  request.working_folder = working_folder;
  request.capture_output = capture_output;
  request.time_limit = time_limit;
  // The clean-up runs to its end after a stop too: it removes the working
  // files.
  request.stoppable = false;
  return RunProcess(request);
}

}  // namespace sz
