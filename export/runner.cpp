#include "export/runner.h"

#include "export/batch.h"
#include "os/translate.h"

namespace sz {

ProcessResult RunCommandLine(const std::string& command_line, const std::string& working_folder,
                             const std::string& program_folder, bool capture_output,
                             std::chrono::milliseconds time_limit,
                             const std::function<void()>& while_waiting) {
  std::vector<std::string> words = SplitCommandLine(command_line);
  if (words.empty() || !IsBatchFileName(words[0])) {
    ProcessRequest request;
    request.command_line = command_line;
    request.working_folder = working_folder;
    request.program_folder = program_folder;
    request.capture_output = capture_output;
    request.time_limit = time_limit;
    request.while_waiting = while_waiting;
    return RunProcess(request);
  }
  ProcessResult result;
  // A batch file is looked for where programs are, but only needs to exist:
  // the interpreter reads it.
  std::string path = FindProgram(words[0], program_folder, working_folder, false);
  if (path.empty()) {
    result.failure = Tr("no such program");
    result.failure_code = ErrorCode::kNotFound;
    return result;
  }
  return RunBatchCommand(path, command_line, working_folder, capture_output, time_limit);
}

void RunHiddenAndWait(std::string& command_line, std::string& working_folder) {
  RunCommandLine(command_line, working_folder, "", false);
}

}  // namespace sz
