// Save SIS with converters that misbehave: what the message says when one
// never ends, dies of a signal, cannot be run, or talks too much.
#include "export/export.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/test_kit.h"

namespace sz {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";

TEST(ToolFaults, TheMessageSaysHowTheConverterFailed) {
  // Only the stand-in may answer to "bmconv.exe": nothing on the search
  // path, so the stand-ins use the shell's own commands and our helper.
  TempFolder empty;
  test::ScopedEnvironment search_path("PATH", empty.path());
  const std::string sleeper = "#!/bin/sh\nexec " + test::Helper() + " sleep 60000\n";
  const std::string chatty =
      "#!/bin/sh\necho first\ni=0\nwhile [ $i -lt 1000 ]; do printf %s " + std::string(100, 'x') +
      "; i=$((i + 1)); done\necho\nexit 1\n";
  struct Case {
    std::string script;  // the stand-in bmconv, a shell script
    mode_t mode;
    std::chrono::milliseconds limit;  // short only where the limit is meant to strike
    std::string message;  // after "Couldn't <verb> '<path>': "
  };
  const Case cases[] = {
      {sleeper, 0755, 300ms, "bmconv did not finish within 300 ms and was stopped"},
      {"#!/bin/sh\nkill -SEGV $$\n", 0755, 60s, "bmconv was killed by signal 11"},
      {"#!/bin/sh\nexit 0\n", 0644, 60s, "is not executable"},
      {chatty, 0755, 60s, "bmconv ended with exit code 1:\nfirst\n[100000 more bytes of output]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempFolder programs;
    TempFolder work;
    test::WriteText(programs / "bmconv", c.script);
    ASSERT_EQ(::chmod((programs / "bmconv").c_str(), c.mode), 0);
    Error err;
    std::unique_ptr<Theme> theme = Theme::Load(kAssets, &err);
    ASSERT_TRUE(theme) << err.message;
    theme->work_folder = work.path();
    ExportSetup setup;
    setup.program_folder = programs.path();
    setup.tool_time_limit = c.limit;
    TextOptions options;
    const ExportResult result = SaveSis(*theme, options, setup);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_step, ExportStep::kConvertIdlePictures);
    const std::string subject = c.mode & 0100 ? "Couldn't convert '" + work / "EidPic.mbm" + "': "
                                              : "Couldn't run 'bmconv': ";
    EXPECT_EQ(result.message, subject + c.message);
  }
}

}  // namespace
}  // namespace sz
