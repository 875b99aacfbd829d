// The window closed while Save SIS waits for a converter: the export stops
// as on a stop signal, leaves the work folder as it found it, and shows
// nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/form1.h"
#include "os/stop.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}


TEST(Form1SaveSisClose, ClosingTheWindowStopsSaveSisAndLeavesNoWorkingFile) {
  test::TempFolder programs;
  test::TempFolder work;
  const std::string pid_file = programs / "bmconv.pid";
  // bmconv stand-in: a half-made temporary of its output, its pid, a long wait.
  test::WriteText(programs / "bmconv", "#!/bin/sh\necho half > EidPic.mbm.tmpAbc123\necho $$ > '" +
                                           pid_file + ".new' && mv '" + pid_file + ".new' '" +
                                           pid_file + "'\nexec sleep 60\n");
  ASSERT_EQ(::chmod((programs / "bmconv").c_str(), 0755), 0);
  test::WriteText(work / "skinwright.sis", "the earlier theme");

  Error err;
  std::unique_ptr<Theme> theme = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = work.path();
  std::vector<QString> shown;
  Form1::Seams seams;
  seams.run_modal = [&](QDialog& dialog) {
    shown.push_back(dialog.objectName());
    return int(QDialog::Rejected);
  };
  seams.export_setup.program_folder = programs.path();
  Form1 form(std::move(theme), std::string(SZ_ASSET_DIR) + "/", seams);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // The close box, clicked once the converter runs: the window hears it
  // while Save SIS waits.
  pid_t converter = 0;
  QTimer close_box;
  QObject::connect(&close_box, &QTimer::timeout, [&] {
    if (converter || !fs::exists(pid_file)) return;
    converter = static_cast<pid_t>(std::stol(test::ReadText(pid_file)));
    form.close();
  });
  close_box.start(10);
  QTest::mouseClick(form.findChild<QPushButton*>("Command2"), Qt::LeftButton);
  close_box.stop();

  ASSERT_GT(converter, 0);
  EXPECT_TRUE(test::ProcessEnds(converter, std::chrono::milliseconds(0)));
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Names(work.path()), std::vector<std::string>{"skinwright.sis"});
  EXPECT_EQ(test::ReadText(work / "skinwright.sis"), "the earlier theme");
  ClearStopRequest();
}

}  // namespace
}  // namespace sz
