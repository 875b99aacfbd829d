// Running the export's external commands: bmconv, makesis and the clean-up
// script.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "os/process.h"

namespace sz {

// Runs `command_line` in `working_folder` and waits for it. A first word
// naming a batch file (".bat", ".cmd") runs through RunBatchCommand; anything
// else is started by RunProcess, searching `program_folder` first (empty:
// this executable's folder). The result says whether it started, its exit
// code and, when asked, its output. The time limit holds for both; a stop
// request (os/stop.h) cuts a program short but not a batch file: the only
// one is the clean-up, which removes the working files after a stop too.
// `while_waiting` is ProcessRequest's.
ProcessResult RunCommandLine(const std::string& command_line, const std::string& working_folder,
                             const std::string& program_folder, bool capture_output,
                             std::chrono::milliseconds time_limit = {},
                             const std::function<void()>& while_waiting = {});

// How long one converter run may take before the export stops it. Generous:
// the converters take well under a second; only one that never ends meets
// it.
inline constexpr std::chrono::milliseconds kToolTimeLimit = std::chrono::minutes(2);

// Runs the batch file at `path` (found as RunCommandLine finds it) with the
// arguments of `command_line`: on Windows through the system's command
// interpreter (stopped with what it started past `time_limit`, zero: none),
// elsewhere through ours (export/batch.h), in this process. Platform code.
ProcessResult RunBatchCommand(const std::string& path, const std::string& command_line,
                              const std::string& working_folder, bool capture_output,
                              std::chrono::milliseconds time_limit = {});

// The runner as the window's routines call it: no window, the inherited
// environment, waits for the end, reports nothing. Both texts are left as
// they are.
void RunHiddenAndWait(std::string& command_line, std::string& working_folder);

// The seam through which the export runs its commands, so a test can stand
// in for the tools.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs and waits, capturing output for the export's error messages.
  virtual ProcessResult Run(const std::string& command_line, const std::string& working_folder) = 0;
};

// The real runner: RunCommandLine with output captured and a time limit.
class SystemRunner : public CommandRunner {
 public:
  explicit SystemRunner(std::string program_folder = "",
                        std::chrono::milliseconds time_limit = kToolTimeLimit,
                        std::function<void()> while_waiting = {})
      : program_folder_(std::move(program_folder)),
        time_limit_(time_limit),
        while_waiting_(std::move(while_waiting)) {}
  ProcessResult Run(const std::string& command_line, const std::string& working_folder) override {
    return RunCommandLine(command_line, working_folder, program_folder_, true, time_limit_,
                          while_waiting_);
  }

 private:
  std::string program_folder_;
  std::chrono::milliseconds time_limit_;
  std::function<void()> while_waiting_;
};

}  // namespace sz
