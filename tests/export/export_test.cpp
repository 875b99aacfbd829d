// The export pipeline with stand-in tools and disks: step order, command
// lines, slices, and what a failure reports and leaves behind.
#include "export/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "editor/commands.h"
#include "export/text_files.h"
#include "export/tool_name.h"
#include "pictures/bmp_read.h"
#include "os/file_util.h"
#include "tests/support/test_kit.h"
#include "tools/makesis/commands.h"

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::ReadText;
using test::TempFolder;

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";

// Stands in for bmconv and makesis: checks that the inputs are there, keeps
// a copy of every bitmap bmconv is given, and writes the outputs. Batch files
// run through the real interpreter, as the real runner does.
class FakeTools : public CommandRunner {
 public:
  std::set<std::string> missing;  // tools that are not there
  int bmconv_exit = 0;
  bool bmconv_writes = true;
  int makesis_exit = 0;
  std::string makesis_output = "Processing skinwright.pkg...\nCreated skinwright.sis\n";
  bool makesis_writes = true;
  bool makesis_damages = false;  // cuts the last byte off what it wrote

  std::vector<std::string> commands;
  std::map<std::string, Bytes> bitmaps_seen;  // by file name, as bmconv read them

  ProcessResult Run(const std::string& command_line, const std::string& folder) override {
    commands.push_back(command_line);
    std::vector<std::string> words = SplitCommandLine(command_line);
    ProcessResult r;
    if (words.empty() || missing.count(words[0])) {
      r.failure = "no such program";
      r.failure_code = ErrorCode::kNotFound;
      return r;
    }
    if (words[0] == "mybat.bat") return RunCommandLine(command_line, folder, "/nonexistent/", true);
    r.started = true;
    if (words[0] == "bmconv.exe") {
      std::string listing;
      for (std::size_t i = 2; i < words.size(); ++i) {
        std::string name = words[i].rfind("/c24", 0) == 0 ? words[i].substr(4) : words[i];
        Error err;
        if (!ReadWholeFile(folder + name, &bitmaps_seen[name], &err)) {
          r.exit_code = 3;
          r.output = "\n\nBMCONV version 110.\nCompiling...\nFile does not exist\n";
          return r;
        }
        listing += name + "\n";
      }
      if (bmconv_writes) test::WriteText(folder + words[1], listing);
      r.exit_code = bmconv_exit;
      return r;
    }
    if (words[0] == "makesis.exe") {
      if (!Exists(folder + "skinwright.pkg")) {
        r.exit_code = 1;
        r.output = "skinwright.pkg : error: cannot open\n";
        return r;
      }
      // Our makesis in-process, so the export's read-back sees a real
      // installation file; it replaces the file whole, never in place.
      if (makesis_writes) {
        std::ostringstream said;
        EXPECT_EQ(RunMakesis({folder + "skinwright.pkg", folder + "skinwright.sis"}, said), 0)
            << said.str();
        if (makesis_damages) {
          Bytes sis = test::ReadBytes(folder + "skinwright.sis");
          sis.resize(sis.size() - 1);
          test::WriteBytes(folder + "skinwright.sis", sis);
        }
      }
      r.exit_code = makesis_exit;
      r.output = makesis_output;
      return r;
    }
    r.exit_code = 127;
    return r;
  }
};

// The real disk, but writes to chosen names fail as on a read-only folder.
class FailingDisk : public ExportDisk {
 public:
  // Empty: every write fails.
  std::set<std::string> failing_names;
  bool WriteFile(const std::string& path, const Bytes& data, const char* verb,
                 Error* err) override {
    const std::string name = fs::path(path).filename().string();
    if (failing_names.empty() || failing_names.count(name))
      return Fail(err, verb, path, "Permission denied");
    return RealDisk().WriteFile(path, data, verb, err);
  }
  std::optional<FileStamp> Stamp(const std::string& path) const override {
    return RealDisk().Stamp(path);
  }
};

std::set<std::string> FolderContents(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

Image DecodeBmpBytes(const Bytes& bytes) {
  Image image;
  std::string reason;
  EXPECT_TRUE(DecodeBmp(bytes.data(), bytes.size(), 1 << 16, 1 << 16, &image, &reason)) << reason;
  return image;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Error err;
    theme_ = Theme::Load(kAssets, &err);
    ASSERT_TRUE(theme_) << err.message;
    theme_->work_folder = work_.path();
    for (const char* name : kCompanionFiles)
      fs::copy_file(kAssets + name, work_ / name);
    // Give palette 3 a picture of its own, with lines drawn in, so the
    // slices carry what the import drew.
    ASSERT_TRUE(ImportPicture(*theme_, 3, kAssets + "sample1.bmp", options_, &err)) << err.message;
  }

  ExportResult Export(ExportDisk* disk = nullptr) {
    ExportSetup setup;
    setup.runner = &tools_;
    setup.disk = disk;
    setup.progress = [this](const std::string& line) { progress_.push_back(line); };
    return SaveSis(*theme_, options_, setup);
  }

  TempFolder work_;
  std::unique_ptr<Theme> theme_;
  TextOptions options_;
  FakeTools tools_;
  std::vector<std::string> progress_;
};

const std::vector<std::string> kToolCommands = {
    "bmconv.exe EidPic.mbm /c24EidPic0.bmp /c24EidPic1.bmp /c24EidPic2.bmp /c24EidPic3.bmp "
    "/c24EidPic4.bmp",
    "bmconv.exe wallpaper1.mbm /c24wallpaper1.bmp EidPic0.bmp",
    "bmconv.exe wallpaper2.mbm /c24wallpaper2.bmp EidPic0.bmp",
    "bmconv.exe wallpaper3.mbm /c24wallpaper3.bmp EidPic0.bmp",
    "bmconv.exe wallpaper4.mbm /c24wallpaper4.bmp EidPic0.bmp",
    "makesis.exe skinwright.pkg",
    "mybat.bat",
};

TEST_F(ExportTest, RunsTheStepsInOrderAndLeavesOnlyThePackage) {
  std::vector<Image> screens_before;
  for (int p = 1; p <= kPaletteCount; ++p) screens_before.push_back(theme_->screen(p).drawn());

  ExportResult result = Export();
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.sis_path, work_ / "skinwright.sis");
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(tools_.commands, kToolCommands);
  EXPECT_EQ(FolderContents(work_.path()),
            (std::set<std::string>{"skinwright.sis", "stowfix.dat", "unstow.dat"}));
  // One line per step, one more per extra tool run of step 7.
  ASSERT_EQ(progress_.size(), 14u);
  EXPECT_EQ(progress_[0], "[1/11] save the banner as EidPic0.bmp");
  // The converter as the platform names it, the rest as run.
  EXPECT_EQ(progress_[5], "[6/11] " + ToolDisplayName("bmconv.exe") +
                              kToolCommands[0].substr(std::string("bmconv.exe").size()));
  EXPECT_EQ(progress_[13], "[11/11] clean up with mybat.bat");

  // The slices: the banner as it is, rows 0-67 with the separator row, and
  // the wallpaper band without the white side columns (lines are on).
  Image banner;
  Error err;
  ASSERT_TRUE(theme_->banner().stored().DecodeTopLeft(176, 12, &banner, &err));
  EXPECT_TRUE(test::SameImage(DecodeBmpBytes(tools_.bitmaps_seen["EidPic0.bmp"]), banner));
  for (int p = 1; p <= kPaletteCount; ++p) {
    const Image& screen = theme_->screen(p).drawn();
    EXPECT_TRUE(test::SameImage(screen, screens_before[p - 1])) << "palette " << p << " changed";
    Image top = DecodeBmpBytes(tools_.bitmaps_seen["EidPic" + std::to_string(p) + ".bmp"]);
    Image expected_top = test::Crop(screen, 0, 0, 176, 68);
    EXPECT_TRUE(test::SameImage(top, expected_top)) << p;
    Image wall = DecodeBmpBytes(tools_.bitmaps_seen["wallpaper" + std::to_string(p) + ".bmp"]);
    Image expected_wall = test::Crop(screen, 1, 68, 174, 132);
    EXPECT_TRUE(test::SameImage(wall, expected_wall)) << p;
  }
  // The canvas keeps its last size and the fourth wallpaper.
  EXPECT_EQ(theme_->work_canvas().outer_width(), 176);
  EXPECT_EQ(theme_->work_canvas().outer_height(), 134);
  Image last;
  ASSERT_TRUE(theme_->work_canvas().stored().DecodeTopLeft(176, 132, &last, &err));
  EXPECT_TRUE(test::SameImage(last, test::Crop(theme_->screen(4).drawn(), 1, 68, 174, 132)));

  // A second export gives the same result.
  ExportResult again = Export();
  EXPECT_TRUE(again.ok) << again.message;
}

TEST_F(ExportTest, WallpaperWidthFollowsTheLinesOption) {
  struct Case {
    const char* lines;
    int width;
    int first_column;
  };
  const Case cases[] = {{"Y", 174, 1}, {"N", 176, 0}, {"y", 176, 0}, {"", 176, 0}, {"Y ", 176, 0}};
  for (const Case& c : cases) {
    options_.lines_text = c.lines;
    tools_.bitmaps_seen.clear();
    ExportResult result = Export();
    ASSERT_TRUE(result.ok) << result.message;
    for (int p = 1; p <= kPaletteCount; ++p) {
      Image wall = DecodeBmpBytes(tools_.bitmaps_seen["wallpaper" + std::to_string(p) + ".bmp"]);
      Image expected = test::Crop(theme_->screen(p).drawn(), c.first_column, 68, c.width, 132);
      EXPECT_TRUE(test::SameImage(wall, expected))
          << "lines '" << c.lines << "', palette " << p;
    }
    EXPECT_EQ(theme_->work_canvas().outer_width(), c.width + 2) << c.lines;
  }
}

// Every failure names its step and why, runs the clean-up, leaves no
// intermediate file and keeps the installation file of an earlier export.
TEST_F(ExportTest, FailuresReportTheStepAndKeepTheEarlierPackage) {
  struct Case {
    const char* name;
    std::function<void(FakeTools&, FailingDisk&, TextOptions&)> arrange;
    bool use_disk;
    ExportStep step;
    std::string message_part;
    std::size_t tool_runs;  // commands run, clean-up included
  };
  const Case cases[] = {
      {"makesis missing", [](FakeTools& t, FailingDisk&, TextOptions&) { t.missing = {"makesis.exe"}; },
       false, ExportStep::kBuildPackage, "Couldn't run '" + ToolDisplayName("makesis.exe") + "': no such program beside the program", 7},
      {"bmconv missing", [](FakeTools& t, FailingDisk&, TextOptions&) { t.missing = {"bmconv.exe"}; },
       false, ExportStep::kConvertIdlePictures, "Couldn't run '" + ToolDisplayName("bmconv.exe") + "': no such program beside the program", 2},
      {"bmconv fails", [](FakeTools& t, FailingDisk&, TextOptions&) { t.bmconv_exit = 4; },
       false, ExportStep::kConvertIdlePictures,
       "EidPic.mbm': " + ToolDisplayName("bmconv.exe") + " ended with exit code 4", 2},
      {"bmconv writes nothing", [](FakeTools& t, FailingDisk&, TextOptions&) { t.bmconv_writes = false; },
       false, ExportStep::kConvertIdlePictures, ToolDisplayName("bmconv.exe") + " reported success but did not write it", 2},
      {"no such wallpaper",
       [](FakeTools& t, FailingDisk&, TextOptions& o) {
         o.wallpaper_text = "7";
         t.makesis_exit = 1;
         t.makesis_writes = false;
         t.makesis_output =
             "Processing skinwright.pkg...\nskinwright.pkg(6) : error: file not found\n"
             "\"Wallpaper7.mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\"\n^\n";
       },
       false, ExportStep::kBuildPackage,
       "skinwright.sis': \"Install wallpaper\" must be 1, 2, 3 or 4, the palette whose wallpaper "
       "becomes the phone's background; '7' names none",
       7},
      // Success claimed, nothing written: the earlier file must not pass for
      // this export's.
      {"makesis writes nothing", [](FakeTools& t, FailingDisk&, TextOptions&) { t.makesis_writes = false; },
       false, ExportStep::kBuildPackage, ToolDisplayName("makesis.exe") + " reported success but did not write it", 7},
      {"read-only folder", [](FakeTools&, FailingDisk&, TextOptions&) {}, true,
       ExportStep::kSaveBanner, "EidPic0.bmp': Permission denied", 0},
      {"package script unwritable",
       [](FakeTools&, FailingDisk& d, TextOptions&) { d.failing_names = {"skinwright.pkg"}; }, true,
       ExportStep::kWritePackageScript, "Couldn't write '", 6},
      {"notes unwritable",
       [](FakeTools&, FailingDisk& d, TextOptions&) { d.failing_names = {"warning.txt"}; }, true,
       ExportStep::kWriteInstallNotes, "warning.txt': Permission denied", 6},
      {"wallpaper unwritable",
       [](FakeTools&, FailingDisk& d, TextOptions&) { d.failing_names = {"wallpaper3.bmp"}; }, true,
       ExportStep::kSaveWallpapers, "wallpaper3.bmp': Permission denied", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder work;
    theme_->work_folder = work.path();
    for (const char* name : kCompanionFiles) fs::copy_file(kAssets + name, work / name);
    test::WriteText(work / "skinwright.sis", "earlier export");
    FakeTools tools;
    FailingDisk disk;
    TextOptions options;
    c.arrange(tools, disk, options);

    ExportSetup setup;
    setup.runner = &tools;
    if (c.use_disk) setup.disk = &disk;
    ExportResult result = SaveSis(*theme_, options, setup);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_step, c.step) << ExportStepName(result.failed_step);
    EXPECT_NE(result.message.find(c.message_part), std::string::npos) << result.message;
    EXPECT_TRUE(result.sis_path.empty());
    EXPECT_EQ(tools.commands.size(), c.tool_runs);
    EXPECT_EQ(ReadText(work / "skinwright.sis"), "earlier export");
    EXPECT_EQ(FolderContents(work.path()),
              (std::set<std::string>{"skinwright.sis", "stowfix.dat", "unstow.dat"}));
  }
}

// makesis's word is not enough: a damaged file it claims to have built
// fails the export and does not stay to be mistaken for a good one.
TEST_F(ExportTest, ADamagedInstallationFileFailsTheExport) {
  tools_.makesis_damages = true;
  ExportResult result = Export();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, ExportStep::kBuildPackage);
  EXPECT_EQ(result.message.rfind("Couldn't build '" + work_ / "skinwright.sis" +
                                     "': " + ToolDisplayName("makesis.exe") +
                                     " reported success but the file is damaged: ",
                                 0),
            0u)
      << result.message;
  EXPECT_FALSE(Exists(work_ / "skinwright.sis"));
}

// A missing work folder cannot be locked, and the export stops before any
// step with the folder's own fault.
TEST_F(ExportTest, MissingWorkFolderIsReportedBeforeAnyStep) {
  theme_->work_folder = work_ / "missing";  // no separator: the export adds one
  ExportResult result = Export();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failed_step, ExportStep::kNone);
  EXPECT_EQ(result.message, "Couldn't lock '" + WithTrailingSeparator(work_ / "missing") +
                                "': No such file or directory");
  EXPECT_FALSE(Exists(work_ / "missing"));
}

}  // namespace
}  // namespace sz
