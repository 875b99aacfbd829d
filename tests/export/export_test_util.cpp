/*
 * Gives tests scratch folders with unique names and small helpers that read, write, copy and look
 * up files by path. A TempFolder makes its folder when constructed and deletes the whole tree when
 * destroyed, so paths built from it are good only while it lives. Failed writes and copies are
 * reported as test failures.
 */
#include "tests/export/export_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

namespace sz::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // Two folders made within one clock tick still get different names, because the counter moves on
  // each time.
  static std::atomic<int> counter{0};
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() /
               ("sz_export_" + std::to_string(now) + "_" + std::to_string(counter++));
  fs::create_directories(p);
  path_ = p.string() + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // A test may have made parts read-only; give them back first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // Each folder regains its owner rights before the increment descends into it.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // The link itself is examined, so a dangling symlink counts as existing.
  return fs::exists(fs::symlink_status(path, ec));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // A failed assertion returns from this helper only; the calling test runs on.
  ASSERT_TRUE(out.good()) << path;
}

void CopyProgram(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << from << " -> " << to << ": " << ec.message();
}

}  // namespace sz::test
