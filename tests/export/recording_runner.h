// A command runner for the export tests that records what would run; nothing
// does, and every command "succeeds" with an empty result.
#pragma once

#include <string>
#include <vector>

#include "export/runner.h"

namespace sz::test {

class RecordingRunner : public CommandRunner {
 public:
  std::vector<std::string> commands;
  ProcessResult Run(const std::string& command_line, const std::string&) override {
    commands.push_back(command_line);
    return {};
  }
};

}  // namespace sz::test
