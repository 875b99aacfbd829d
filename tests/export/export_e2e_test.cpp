// "Save SIS" with our real bmconv and makesis from the run folder: the
// installation file is read back, and every bitmap inside must show exactly
// what the palette screens show.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "editor/commands.h"
#include "export/export.h"
#include "export/text_files.h"
#include "export/tool_name.h"
#include "pictures/bmp_write.h"
#include "raster/phone_colours.h"
#include "os/file_util.h"
#include "tests/support/test_kit.h"

#ifdef SZ_HAVE_TOOL_READERS
#include "tools/bmconv/mbm.h"
#include "tools/makesis/sis_reader.h"
#endif

namespace sz {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

const std::string kAssets = std::string(SZ_ASSET_DIR) + "/";
const std::string kRunDir = std::string(SZ_RUN_DIR) + "/";

#ifdef SZ_HAVE_TOOL_READERS

std::set<std::string> FolderContents(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A picture larger than the screen with something different in every pixel,
// so a slice one column off cannot pass.
std::string MakePhoto(const std::string& path) {
  Image photo = Image::Make(190, 240);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) photo.At(x, y) = Rgb(x, y, (x * 7 + y * 3) & 0xFF);
  Error err;
  EXPECT_TRUE(SaveBmp24(path, photo, &err)) << err.message;
  return path;
}

std::vector<MbmBitmap> DecodeMbm(const Bytes& file, const std::string& what) {
  std::vector<MbmBitmap> bitmaps;
  std::string reason;
  EXPECT_TRUE(ReadMbm(file, &bitmaps, &reason)) << what << ": " << reason;
  return bitmaps;
}

class ExportEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build makes both tools before this test (add_dependencies).
    for (const char* tool : {"bmconv", "makesis"})
      ASSERT_TRUE(test::Exists(test::BuiltProgram(tool))) << tool << " is missing from " << kRunDir;
    Error err;
    theme_ = Theme::Load(kAssets, &err);
    ASSERT_TRUE(theme_) << err.message;
    theme_->work_folder = work_.path();
    for (const char* name : kCompanionFiles) fs::copy_file(kAssets + name, work_ / name);
  }

  ExportResult Export(const Options& options, const std::string& program_folder = kRunDir) {
    ExportSetup setup;
    setup.program_folder = program_folder;
    return SaveSis(*theme_, options, setup);
  }

  TempFolder work_;
  TempFolder pictures_;
  std::unique_ptr<Theme> theme_;
};

TEST_F(ExportEndToEnd, PackageInstallsWhatTheScreensShow) {
  struct Case {
    const char* lines;
    const char* wallpaper;
    int wallpaper_width;
    int first_column;
    bool dither;
  };
  const Case cases[] = {{"Y", "1", 174, 1, false}, {"N", "3", 176, 0, false}, {"Y", "2", 174, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("lines ") + c.lines + (c.dither ? ", dithered" : ""));
    TextOptions options;
    options.lines_text = c.lines;
    options.wallpaper_text = c.wallpaper;
    options.dither_on = c.dither;
    Error err;
    // An imported picture in palette 2; the others keep their samples.
    ASSERT_TRUE(ImportPicture(*theme_, 2, MakePhoto(pictures_ / "photo.bmp"), options, &err))
        << err.message;

    ExportResult result = Export(options);
    ASSERT_TRUE(result.ok) << ExportStepName(result.failed_step) << ": " << result.message;
    EXPECT_TRUE(result.warnings.empty()) << result.warnings[0];
    EXPECT_EQ(FolderContents(work_.path()),
              (std::set<std::string>{"skinwright.sis", "stowfix.dat", "unstow.dat"}));

    Bytes file;
    ASSERT_TRUE(ReadWholeFile(result.sis_path, &file, &err)) << err.message;
    SisContents sis;
    std::string reason;
    ASSERT_TRUE(ReadSis(file, &sis, &reason)) << reason;
    EXPECT_TRUE(sis.crc_ok);
    EXPECT_TRUE(sis.uid_checksum_ok);
    ASSERT_EQ(sis.names.size(), 1u);
    EXPECT_EQ(sis.names[0], "Skinwright");
    EXPECT_EQ(sis.uid1, 0x1020666Au);
    EXPECT_EQ(sis.major, 3);
    EXPECT_EQ(sis.minor, 0);
    EXPECT_EQ(sis.variant, 1u);
    ASSERT_EQ(sis.requisites.size(), 1u);
    EXPECT_EQ(sis.requisites[0].uid, 0x101F9071u);

    // Records are stored last line first.
    std::vector<SisRecord> records(sis.records.rbegin(), sis.records.rend());
    struct Want {
      std::uint32_t type;
      const char* destination;
    };
    const std::string background_source = std::string("Wallpaper") + c.wallpaper + ".mbm";
    const Want want[] = {
        {kFileText, ""},
        {kFileStandard, "!:\\system\\apps\\skinwright\\EidPic.mbm"},
        {kFileStandard, "c:\\system\\data\\Backgroundimage.mbm"},
        {kFileStandard, "!:\\system\\apps\\skinwright\\Wallpaper1.mbm"},
        {kFileStandard, "!:\\system\\apps\\skinwright\\Wallpaper2.mbm"},
        {kFileStandard, "!:\\system\\apps\\skinwright\\Wallpaper3.mbm"},
        {kFileStandard, "!:\\system\\apps\\skinwright\\Wallpaper4.mbm"},
        {kFileRun, "!:\\system\\apps\\skinwright\\stowfix.exe"},
        {kFileRun, "!:\\system\\apps\\skinwright\\unstow.exe"},
    };
    ASSERT_EQ(records.size(), std::size(want));
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].file_type, want[i].type) << i;
      EXPECT_EQ(records[i].destination, want[i].destination) << i;
      ASSERT_EQ(records[i].blobs.size(), 1u) << i;
    }
    // The notes arrive as the phone's text (UTF-16LE of what we wrote); the
    // companions unchanged.
    const std::string notes = InstallNotesText();
    Bytes notes_utf16;
    for (char ch : notes) notes_utf16.insert(notes_utf16.end(), {static_cast<std::uint8_t>(ch), 0});
    EXPECT_EQ(records[0].blobs[0].data, notes_utf16);
    Bytes stowfix, unstow;
    ASSERT_TRUE(ReadWholeFile(kAssets + "stowfix.dat", &stowfix, &err));
    ASSERT_TRUE(ReadWholeFile(kAssets + "unstow.dat", &unstow, &err));
    EXPECT_EQ(records[7].blobs[0].data, stowfix);
    EXPECT_EQ(records[8].blobs[0].data, unstow);
    // The background is the chosen palette's wallpaper file.
    const int chosen = std::stoi(c.wallpaper);
    EXPECT_EQ(records[2].blobs[0].data, records[2 + chosen].blobs[0].data);

    // The idle pictures: the banner, then each palette's top band with its
    // separator row, all in 24-bit colour.
    Image banner;
    ASSERT_TRUE(theme_->banner().stored().DecodeTopLeft(176, 12, &banner, &err));
    std::vector<MbmBitmap> idle = DecodeMbm(records[1].blobs[0].data, "EidPic.mbm");
    ASSERT_EQ(idle.size(), 5u);
    for (const MbmBitmap& b : idle) EXPECT_EQ(b.mode, (MbmMode{24, true}));
    EXPECT_TRUE(test::SameImage(idle[0].image, banner)) << "EidPic0";
    for (int p = 1; p <= kPaletteCount; ++p)
      EXPECT_TRUE(test::SameImage(idle[p].image, test::Crop(theme_->screen(p).drawn(), 0, 0, 176, 68)))
          << "EidPic" << p;
    // Dithered, the picture (which covers palette 2's screen) gives only
    // colours the phone shows unchanged: every pixel of its top picture above
    // the separator row, and of its wallpaper.
    if (c.dither) {
      const Image top = test::Crop(idle[2].image, 0, 0, 176, kSeparatorRow);
      Image phone;
      ToPhoneColours(top, &phone);
      EXPECT_TRUE(test::SameImage(top, phone)) << "EidPic2";
    }

    // Each wallpaper: the band in 24-bit colour, then the banner at the
    // converter's default depth.
    for (int k = 1; k <= kPaletteCount; ++k) {
      const std::string name = "Wallpaper" + std::to_string(k);
      std::vector<MbmBitmap> wall = DecodeMbm(records[2 + k].blobs[0].data, name);
      ASSERT_EQ(wall.size(), 2u) << name;
      EXPECT_EQ(wall[0].mode, (MbmMode{24, true})) << name;
      EXPECT_TRUE(test::SameImage(
          wall[0].image, test::Crop(theme_->screen(k).drawn(), c.first_column, 68, c.wallpaper_width, 132)))
          << name;
      if (c.dither && k == 2) {
        Image phone;
        ToPhoneColours(wall[0].image, &phone);
        EXPECT_TRUE(test::SameImage(wall[0].image, phone)) << name;
      }
      EXPECT_EQ(wall[1].mode, kMbmDefaultMode) << name;
      EXPECT_EQ(wall[1].width, 176);
      EXPECT_EQ(wall[1].height, 12);
    }
  }
}

// Real tools failing: the step, the tool's own words, nothing left behind,
// and the earlier installation file kept.
TEST_F(ExportEndToEnd, FailuresKeepTheEarlierPackage) {
  TempFolder only_bmconv;
  const std::string bmconv = test::BuiltProgram("bmconv");
  test::CopyProgram(bmconv, only_bmconv / bmconv.substr(bmconv.find_last_of('/') + 1));
  TempFolder empty;
  // A converter installed elsewhere on the machine must not be found.
  test::ScopedEnvironment search_path("PATH", empty.path());
  struct Case {
    const char* name;
    std::string program_folder;
    const char* wallpaper;
    ExportStep step;
    std::vector<std::string> message_parts;
  };
  const Case cases[] = {
      {"makesis missing", only_bmconv.path(), "1", ExportStep::kBuildPackage,
       {"Couldn't run '" + ToolDisplayName("makesis.exe") + "': no such program"}},
      {"bmconv missing", empty.path(), "1", ExportStep::kConvertIdlePictures,
       {"Couldn't run '" + ToolDisplayName("bmconv.exe") + "': no such program"}},
      {"no such wallpaper", kRunDir, "9", ExportStep::kBuildPackage,
       {"Couldn't build '" + work_ / "skinwright.sis': \"Install wallpaper\" must be 1, 2, 3 or 4",
        "'9' names none"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteText(work_ / "skinwright.sis", "earlier export");
    TextOptions options;
    options.wallpaper_text = c.wallpaper;
    ExportResult result = Export(options, c.program_folder);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_step, c.step) << result.message;
    for (const std::string& part : c.message_parts)
      EXPECT_NE(result.message.find(part), std::string::npos) << part << "\nin: " << result.message;
    if (std::string(c.wallpaper) == "9") {  // makesis's own words go under the details
      EXPECT_NE(result.tool_output.find("Wallpaper9.mbm"), std::string::npos) << result.tool_output;
    }
    EXPECT_EQ(test::ReadText(work_ / "skinwright.sis"), "earlier export");
    EXPECT_EQ(FolderContents(work_.path()),
              (std::set<std::string>{"skinwright.sis", "stowfix.dat", "unstow.dat"}));
  }
}

#else

TEST(ExportEndToEnd, NeedsTheToolReaders) {
  GTEST_SKIP() << "sz_mbm and sz_sis are not part of this build yet";
}

#endif

}  // namespace
}  // namespace sz
