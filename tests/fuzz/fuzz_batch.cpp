// Fuzzes the batch interpreter with whole scripts, run from a file in a
// working folder of a few files. Whatever the script says, the interpreter
// answers 0 or 1, and it deletes only regular files of its working folder:
// the hidden file, the subfolder and its contents, and the file beside the
// working folder are still there afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export/batch.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const sz_fuzz::Scratch scratch;
  namespace fs = std::filesystem;
  scratch.Reset({{"outside.txt", "x"}});
  const std::string work = scratch.Path("work");
  fs::create_directories(work + "/Dir");
  scratch.Write("work/Dir/inner.txt", "x");
  scratch.Write("work/.hidden", "x");
  scratch.Write("work/Wallpaper1.mbm", "x");
  scratch.Write("work/ThemeName.pkg", "x");
  scratch.Write("work/a b.txt", "x");
  scratch.Write("work/Cleanup.bat", std::string(reinterpret_cast<const char*>(data), size));

  int code = -1;
  std::string output;
  Check(sz::RunBatchFile(work + "/Cleanup.bat", work, &code, &output));
  Check(code == 0 || code == 1);
  Check(code == 0 || !output.empty());
  std::error_code ec;
  Check(fs::is_regular_file(scratch.Path("outside.txt"), ec));
  Check(fs::is_regular_file(work + "/.hidden", ec));
  Check(fs::is_regular_file(work + "/Dir/inner.txt", ec));
  return 0;
}
