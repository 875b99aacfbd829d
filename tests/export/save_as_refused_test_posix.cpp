// "Save SIS as..." where the file cannot be saved: into a folder the user may
// not write in, and onto a disk that fills up. POSIX: the folder is read-only
// by its permission bits (root writes there all the same, so as root the
// test runs again as an unprivileged user), and the full disk is a file-size
// limit that makes the save's write fail partway, as a full disk does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "tests/export/save_as_kit.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

using test::TempFolder;

// Files may grow to `bytes` while the guard lives; a write past that fails
// with EFBIG (SIGXFSZ ignored meanwhile, which would end the process).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  void (*old_handler_)(int) = SIG_DFL;
};

TEST(SaveAsRefused, IntoAReadOnlyFolderOrOntoAFullDisk) {
  if (test::RanAsUnprivilegedUser()) return;
  const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  ASSERT_GT(test::ReadBytes(test::kGoodPackage).size(), 1024u);
  struct Case {
    const char* what;
    bool read_only_folder;  // the destination folder: r-x for its owner
    bool disk_fills;        // after makesis, files can grow to 1 KB only
    int error;              // whose text ends the message
  };
  const Case cases[] = {
      {"into a read-only folder", true, false, EACCES},
      {"onto a disk that is full", false, true, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder work, elsewhere;
    const std::string dest = elsewhere / "theme.sis";
    test::WriteBytes(dest, theirs);
    if (c.read_only_folder) {
      ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0500), 0);
    }
    // The work folder's own files are written before the disk fills: only
    // the save under the user's name meets it.
    std::optional<FileSizeLimit> full;
    const ExportResult result = test::SaveAsFrom(work, dest, [&] {
      if (c.disk_fills) full.emplace(1024);
    });
    full.reset();
    test::ExpectSaveAsRefused(result, work, dest, std::strerror(c.error), theirs);
  }
}

}  // namespace
}  // namespace sz
