// The icon and version resources of every built program, read back through
// the system's own calls, as Explorer and the window's title bar read them:
// an icon group (ICON 1) with the five sizes, each image one Windows draws at
// its size, the 256-pixel one as PNG; the version numbers and strings, the
// version the visual-styles manifest takes (os/manifest_win.cpp) among them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "export/settings.h"
#include "os/le.h"
#include "os/win32_win.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

constexpr int kIconId = 1;
constexpr std::uint16_t kIconGroupType = 1;  // GRPICONDIR's idType for icons
constexpr std::size_t kGroupEntrySize = 14;  // GRPICONDIRENTRY
const std::set<int> kIconSizes = {16, 24, 32, 48, 256};
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

struct Program {
  const char* file;
  const char* description;
};
const Program kPrograms[] = {
    {"SkinwrightZorb.exe", "Skinwright Zorb"},
    {"skinwright-cli.exe", "Skinwright Zorb command line"},
    {"bmconv.exe", "Multi-bitmap converter"},
    {"makesis.exe", "Installation file builder"},
    {"dumpsis.exe", "Installation file lister"},
};

std::wstring ProgramPath(const char* file) {
  return Utf16FromUtf8(std::string(SZ_RUN_DIR) + "/" + file);
}

// The project's version as every resource carries it: major.minor.0.0.
std::string ExpectedVersion() {
  return std::to_string(SZ_VERSION_MAJOR) + "." + std::to_string(SZ_VERSION_MINOR) + ".0.0";
}

// "Copyright <year> <holder>" from the first Copyright field of
// packaging/copyright: the holder and year the package states.
std::string ExpectedCopyright() {
  const std::string text = test::ReadText(SZ_COPYRIGHT_FILE);
  const std::string field = "\nCopyright: ";
  const std::size_t at = text.find(field);
  if (at == std::string::npos) return "(no Copyright field in " SZ_COPYRIGHT_FILE ")";
  const std::size_t from = at + field.size();
  return "Copyright " + text.substr(from, text.find('\n', from) - from);
}

// A program's file loaded for its resources only: nothing of it runs.
class Resources {
 public:
  explicit Resources(const std::wstring& path)
      : module_(::LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~Resources() {
    if (module_) ::FreeLibrary(module_);
  }
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  HMODULE module() const { return module_; }

  // The bytes of one resource; empty when there is none.
  std::string Bytes(int id, LPCWSTR type) const {
    HRSRC found = ::FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    if (!found) return std::string();
    HGLOBAL loaded = ::LoadResource(module_, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return std::string();
    return std::string(static_cast<const char*>(data), ::SizeofResource(module_, found));
  }

 private:
  HMODULE module_;
};

// One string of the version resource; "(none)" when it is missing.
std::string VersionString(const std::string& block, const wchar_t* name) {
  std::string value;
  return VersionInfoString(block, name, &value) ? value : "(none)";
}

TEST(ProgramResources, IconGroupHasEverySizeAndWindowsDrawsEach) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    Resources resources(ProgramPath(program.file));
    ASSERT_TRUE(resources.module()) << Win32ErrorText(::GetLastError());
    // GRPICONDIR: reserved, type and count (u16 each), then one entry per
    // image: width, height (u8, 0 meaning 256), colours, reserved (u8),
    // planes, bits per pixel (u16), byte count (u32), the RT_ICON id (u16).
    const std::string group = resources.Bytes(kIconId, RT_GROUP_ICON);
    ASSERT_FALSE(group.empty()) << "no icon group " << kIconId;
    LeReader in(reinterpret_cast<const std::uint8_t*>(group.data()), group.size());
    EXPECT_EQ(in.U16(), 0);
    EXPECT_EQ(in.U16(), kIconGroupType);
    const int count = in.U16();
    ASSERT_EQ(group.size(), 6 + kGroupEntrySize * count);
    std::set<int> sizes;
    for (int i = 0; i < count; ++i) {
      int width = in.U8(), height = in.U8();
      if (width == 0) width = 256;
      if (height == 0) height = 256;
      in.Skip(4);
      const int bits = in.U16();
      const std::uint32_t bytes = in.U32();
      const int id = in.U16();
      SCOPED_TRACE(width);
      EXPECT_EQ(height, width);
      EXPECT_EQ(bits, 32);
      sizes.insert(width);
      const std::string image = resources.Bytes(id, RT_ICON);
      ASSERT_EQ(image.size(), bytes);
      if (width == 256) {
        EXPECT_EQ(image.compare(0, 8, kPngSignature, 8), 0) << "the 256-pixel image is no PNG";
      } else {
        // BITMAPINFOHEADER: size, width, height (colour and mask rows).
        LeReader dib(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
        EXPECT_EQ(dib.U32(), 40u);
        EXPECT_EQ(dib.I32(), width);
        EXPECT_EQ(dib.I32(), 2 * width);
      }
    }
    EXPECT_EQ(sizes, kIconSizes);

    // As the window loads it: Windows reads the image for each size (the
    // PNG one too) and gives an icon of that size.
    for (int size : kIconSizes) {
      SCOPED_TRACE(size);
      HICON icon = static_cast<HICON>(::LoadImageW(resources.module(), MAKEINTRESOURCEW(kIconId),
                                                   IMAGE_ICON, size, size, 0));
      ASSERT_TRUE(icon) << Win32ErrorText(::GetLastError());
      ICONINFO info = {};
      ASSERT_TRUE(::GetIconInfo(icon, &info));
      BITMAP colour = {};
      ASSERT_TRUE(info.hbmColor && ::GetObjectW(info.hbmColor, sizeof colour, &colour));
      EXPECT_EQ(colour.bmWidth, size);
      EXPECT_EQ(colour.bmHeight, size);
      ::DeleteObject(info.hbmColor);
      ::DeleteObject(info.hbmMask);
      ::DestroyIcon(icon);
    }
  }
}

TEST(ProgramResources, VersionNumbersAndStrings) {
  const std::string version = ExpectedVersion();
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    const std::wstring path = ProgramPath(program.file);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version resource";
    std::string block(size, '\0');
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_size = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed),
                                 &fixed_size) &&
                fixed_size >= sizeof *fixed);
    const DWORD ms = MAKELONG(SZ_VERSION_MINOR, SZ_VERSION_MAJOR);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);  // the manifest's revision: the fourth number
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const std::string file = program.file;
    const struct {
      const wchar_t* name;
      std::string want;
    } strings[] = {
        {L"FileDescription", program.description},
        {L"FileVersion", version},
        {L"ProductVersion", version},
        {L"ProductName", "Skinwright Zorb"},
        {L"CompanyName", kMakersName},
        {L"LegalCopyright", ExpectedCopyright()},
        {L"OriginalFilename", file},
        {L"InternalName", file.substr(0, file.size() - 4)},
    };
    for (const auto& s : strings)
      EXPECT_EQ(VersionString(block, s.name), s.want) << Utf8FromUtf16(s.name);
  }
}

}  // namespace
}  // namespace sz
