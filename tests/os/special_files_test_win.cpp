// Devices where a file is expected (NUL, CON, COM1, in any folder, as
// Windows reads those names): reading one is refused at once, and saving
// never goes to one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "os/file_util.h"
#include "pictures/picture_file.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

TEST(SpecialFiles, DevicesAreNeitherReadNorReplaced) {
  test::TempFolder dir;
  for (const std::string& path : {std::string("NUL"), std::string("CON"), dir / "nul.bmp"}) {
    SCOPED_TRACE(path);
    Error err;
    Bytes data;
    EXPECT_FALSE(ReadWholeFile(path, &data, &err));
    EXPECT_EQ(err.message, "Couldn't read '" + path + "': not a regular file");
    err = {};
    EXPECT_FALSE(PictureFile::Open(path, &err));
    EXPECT_EQ(err.message, "Couldn't read '" + path + "': not a regular file");
    err = {};
    EXPECT_FALSE(WriteFileAtomic(path, Bytes{1, 2, 3}, &err, "save"));
    EXPECT_EQ(err.message, "Couldn't save '" + path + "': not a regular file");
  }
  EXPECT_TRUE(fs::is_empty(fs::path(dir.path()))) << "no temporary is left";

  // Names that only start like a device are files like any other.
  for (const char* name : {"console.bmp", "nullify.bmp", "com10.bmp", "lpt.bmp", "aux_1.bmp"}) {
    SCOPED_TRACE(name);
    Error err;
    Bytes data;
    ASSERT_TRUE(WriteFileAtomic(dir / name, Bytes{1, 2, 3}, &err, "save")) << err.message;
    ASSERT_TRUE(ReadWholeFile(dir / name, &data, &err)) << err.message;
    EXPECT_EQ(data, (Bytes{1, 2, 3}));
  }
}

}  // namespace
}  // namespace sz
