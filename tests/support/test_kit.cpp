/*
 * Gives the tests their scratch folders, whole-file reads and writes, test pictures and
 * comparisons, environment changes and program runs. A scratch folder and a changed variable each
 * belong to an object whose destructor undoes the change, so cleanup follows scope. Byte helpers
 * go through the text ones, and the read-only program folder is filled through CopyProgram.
 * Failures are mostly reported to the running test through the test framework instead of being
 * thrown.
 */
#include "tests/support/test_kit.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace sz::test {

namespace fs = std::filesystem;

namespace {

// Test names may hold characters a file name should not ('/' in
// parameterised names); keep letters, digits and a few safe marks.
std::string FolderNameOf(const ::testing::TestInfo* info) {
  // Outside a running test `info` is null and the name stays "sz-test". Test "A/B.C/0" gives
  // "sz-test-A_B.C_0".
  std::string name = "sz-test";
  if (info) name.append("-").append(info->test_suite_name()).append(".").append(info->name());
  for (char& c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')) c = '_';
  // Cut short so that the name with the 13-character unique part added stays within what file
  // systems commonly allow.
  return name.substr(0, 100);
}

}  // namespace

TempFolder::TempFolder() {
  const std::string base = FolderNameOf(::testing::UnitTest::GetInstance()->current_test_info());
  std::random_device rd;
  std::mt19937_64 gen((std::uint64_t{rd()} << 32) ^ rd());
  for (int attempt = 0;; ++attempt) {
    char unique[20];
    // 48 random bits print as 12 hex digits; with the dash and the ending zero that takes 14 of
    // the 20 bytes.
    std::snprintf(unique, sizeof unique, "-%012llx",
                  static_cast<unsigned long long>(gen() & 0xFFFFFFFFFFFFull));
    const fs::path p = fs::temp_directory_path() / (base + unique);
    std::error_code ec;
    // create_directory is false when the name is taken: try another.
    if (fs::create_directory(p, ec)) {
      path_ = p.string() + "/";
      return;
    }
    // Other errors, such as an unwritable temporary folder, also come here, so the tries must end:
    // attempts 0 to 101 make 102. The path set then names no real folder, so later writes fail
    // instead of landing somewhere else.
    if (attempt > 100) {
      ADD_FAILURE() << "no scratch folder under " << fs::temp_directory_path() << ": " << ec.message();
      path_ = "/nonexistent-scratch/";
      return;
    }
  }
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // A test may have made parts read-only; give them back first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // The iterator enters a folder only when it is incremented, after the body has restored that
  // folder's permissions. Links are skipped because fs::permissions follows them and would change
  // a target outside the scratch folder.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

Bytes ReadBytes(const std::string& path) {
  const std::string s = ReadText(path);
  return Bytes(s.begin(), s.end());
}

void WriteBytes(const std::string& path, const Bytes& data) {
  WriteText(path, std::string(data.begin(), data.end()));
}

void CopyProgram(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << from << " -> " << to << ": " << ec.message();
}

// Both sides must be at least 2, since w - 1 and h - 1 are divisors. With w = 3 the red channel
// runs 16, 127, 239.
Image SmoothGradient(int w, int h) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.At(x, y) = Rgb(16 + x * 223 / (w - 1), 16 + y * 223 / (h - 1),
                         16 + (x + y) * 223 / (w + h - 2));
  return img;
}

Image Crop(const Image& from, int x, int y, int w, int h) {
  Image out = Image::Make(w, h);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) out.At(col, row) = from.At(x + col, y + row);
  return out;
}

std::string FirstDifference(const Image& got, const Image& want) {
  char buf[160];
  if (got.width != want.width || got.height != want.height) {
    std::snprintf(buf, sizeof buf, "size %d x %d vs %d x %d", got.width, got.height, want.width,
                  want.height);
    return buf;
  }
  // Sizes are equal from here on, so every (x, y) lies inside both pictures. Rows go top to
  // bottom, each left to right.
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.At(x, y) != want.At(x, y)) {
        std::snprintf(buf, sizeof buf, "pixel (%d, %d): %06X vs %06X", x, y,
                      static_cast<unsigned>(got.At(x, y)), static_cast<unsigned>(want.At(x, y)));
        return buf;
      }
  return "";
}

::testing::AssertionResult SameImage(const Image& got, const Image& want) {
  const std::string diff = FirstDifference(got, want);
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got vs want: " << diff;
}

namespace {
// A null `value` removes the variable. On Windows _putenv_s removes it for an empty string too, so
// there an empty value and no value are the same.
void SetVariable(const std::string& name, const std::string* value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) ::setenv(name.c_str(), value->c_str(), 1);
  else ::unsetenv(name.c_str());
#endif
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::string& value)
    : name_(name) {
  // The old value is copied before the change, which may invalidate getenv's pointer. had_value_
  // keeps "unset" apart from "set but empty".
  if (const char* old = std::getenv(name.c_str())) {
    had_value_ = true;
    old_value_ = old;
  }
  SetVariable(name_, &value);
}

// Guards on the same variable must end in reverse order of creation, as nested scopes do, or an
// outer value is restored too early.
ScopedEnvironment::~ScopedEnvironment() { SetVariable(name_, had_value_ ? &old_value_ : nullptr); }

void MakeReadOnlyProgramFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  ASSERT_FALSE(ec) << folder << ": " << ec.message();
  // Only the top level is copied; subfolders are passed over. A failed copy marks the test failed,
  // but the loop goes on, because ASSERT returns from CopyProgram alone.
  for (const auto& entry : fs::directory_iterator(SZ_RUN_DIR))
    if (entry.is_regular_file())
      CopyProgram(entry.path().string(), (fs::path(folder) / entry.path().filename()).string());
  // Write permission goes last, since the copies above need it. Only the folder's own bits change,
  // not those of the files in it.
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, ec);
  ASSERT_FALSE(ec) << folder << ": " << ec.message();
}

ProcessResult Spawn(const std::string& command_line, const SpawnOptions& options) {
  ProcessRequest request;
  request.command_line = command_line;
  request.working_folder = options.folder;
  request.program_folder = options.program_folder;
  request.capture_output = true;
  request.time_limit = options.time_limit;
  return RunProcess(request);
}

std::string InPlatformSeparators(std::string path) {
  if (fs::path::preferred_separator == '\\')
    for (char& c : path)
      if (c == '/') c = '\\';
  return path;
}

std::string BuiltProgram(const std::string& name) {
#ifdef _WIN32
  return std::string(SZ_RUN_DIR) + "/" + name + ".exe";
#else
  return std::string(SZ_RUN_DIR) + "/" + name;
#endif
}

}  // namespace sz::test
