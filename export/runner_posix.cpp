#include "export/batch.h"
#include "export/runner.h"

namespace sz {

// POSIX has no interpreter for these scripts: ours reads the file and runs
// its few commands itself, in this process.
ProcessResult RunBatchCommand(const std::string& path, const std::string& /*command_line*/,
                              const std::string& working_folder, bool capture_output,
                              std::chrono::milliseconds /*time_limit*/) {
  ProcessResult result;
  std::string output;
  if (!RunBatchFile(path, working_folder, &result.exit_code, &output)) {
    result.failure = output;
    return result;
  }
  result.started = true;
  if (capture_output) result.output = std::move(output);
  return result;
}

}  // namespace sz
