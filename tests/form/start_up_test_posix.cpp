// Start-up in a program folder the user cannot write in (an installed
// program): the work goes to the user's own folder, and Save SIS lands
// there through the window's logic with the real converters.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/form_logic.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

class QuietView : public FormView {
 public:
  std::string AskFileToOpen(const OpenDialogRequest&) override { return {}; }
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  void SetBusy(bool) override {}
  int SelectedTabIndex() const override { return 0; }
  std::string LinesText() const override { return "Y"; }
  std::string WallpaperText() const override { return "2"; }
  std::vector<Message> messages;
};

TEST(StartUpReadOnlyTest, WorkGoesToTheUsersFolderAndSaveSisLandsThere) {
  if (test::RanAsUnprivilegedUser()) return;
  const fs::path before = fs::current_path();
  test::TempFolder scratch;
  const std::string program = scratch / "program";
  test::MakeReadOnlyProgramFolder(program);
  // Not there yet, parents included.
  const std::string user = scratch / "data/skinwright-zorb/";

  StartPlaces places = StartUp(program, user);
  EXPECT_EQ(places.asset_folder, program + "/");
  EXPECT_EQ(places.work_folder, user);
  EXPECT_FALSE(places.notice.failure);
  EXPECT_NE(places.notice.text.find("'" + program + "/'"), std::string::npos) << places.notice.text;
  EXPECT_NE(places.notice.text.find("'" + user + "'"), std::string::npos) << places.notice.text;
  for (const char* companion : {"stowfix.dat", "unstow.dat"})
    EXPECT_EQ(test::ReadBytes(user + companion), test::ReadBytes(program + "/" + companion));
  // Said once: the next start finds the folder set up.
  EXPECT_EQ(StartUp(program, user).notice.text, "");

  Message failure;
  std::unique_ptr<Theme> theme = LoadStartTheme(places.asset_folder, places.work_folder, &failure);
  ASSERT_TRUE(theme) << failure.text;
  QuietView view;
  FormLogic::Seams seams;
  seams.export_setup.program_folder = places.asset_folder;
  FormLogic logic(std::move(theme), view, seams);
  logic.Command2Click();
  fs::current_path(before);
  ASSERT_EQ(view.messages.size(), 1u);
  const std::string folder = user.substr(0, user.size() - 1);
  EXPECT_EQ(view.messages[0].text,
            "Saved the theme as '" + user + "skinwright.sis', in the folder '" + folder + "'.");
  EXPECT_EQ(view.messages[0].open_folder, folder);
  EXPECT_GT(fs::file_size(user + "skinwright.sis"), 1000u);
}

// A user folder that cannot be made either leaves the work where it was and
// says why.
TEST(StartUpReadOnlyTest, UnmakeableUserFolderIsTold) {
  if (test::RanAsUnprivilegedUser()) return;
  const fs::path before = fs::current_path();
  test::TempFolder scratch;
  const std::string program = scratch / "program";
  test::MakeReadOnlyProgramFolder(program);
  const std::string user = program + "/data/";  // inside the read-only folder
  StartPlaces places = StartUp(program, user);
  fs::current_path(before);
  EXPECT_EQ(places.work_folder, program + "/");
  EXPECT_TRUE(places.notice.failure);
  EXPECT_NE(places.notice.text.find("Couldn't create '" + user), std::string::npos)
      << places.notice.text;
}

}  // namespace
}  // namespace sz
