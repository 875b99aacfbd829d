// Messages name the converters as this platform does: without the ".exe"
// the export's command lines carry; a script keeps its name.
#include "export/tool_name.h"

#include <gtest/gtest.h>

namespace sz {
namespace {

TEST(ToolName, ConvertersLoseTheWindowsExtension) {
  struct Case {
    const char* written;
    const char* shown;
  };
  const Case cases[] = {
      {"bmconv.exe", "bmconv"}, {"MAKESIS.EXE", "MAKESIS"}, {"mybat.bat", "mybat.bat"},
      {".exe", ".exe"},         {"makesis", "makesis"},      {"a.exe.bat", "a.exe.bat"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolDisplayName(c.written), c.shown) << c.written;
  EXPECT_EQ(ToolDisplayCommand("makesis.exe skinwright.pkg"), "makesis skinwright.pkg");
  EXPECT_EQ(ToolDisplayCommand("mybat.bat"), "mybat.bat");
}

}  // namespace
}  // namespace sz
