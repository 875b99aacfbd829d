// Time and peak memory of the readers on the attack campaign's five files,
// each small and each claiming gigabytes (tests/support/hostile_files.h):
//   one bitmap listed 50000 times in EidPic.mbm
//   a 1-bit 65536 x 32768 bitmap
//   20000 package lines sharing one compressed block
//   a compressed block that inflates to 1 GiB
//   a 24-bit 9000 x 9000 bitmap
// Each runs in a fresh process: opening the theme (the reader behind
// --from, the Open dialog and a dropped file), dumpsis, and bmconv /v and
// /u on the bitmap files. The goal for the theme reader: refused or opened
// in at most 1 s and 64 MB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "editor/theme_from_sis.h"
#include "tests/support/hostile_files.h"
#include "tools/bmconv/bmconv_cli.h"
#include "tools/makesis/commands.h"

namespace fs = std::filesystem;

namespace {

// The child: one reader on one file; prints its peak memory in KB, then the
// outcome on one line.
int RunOne(const std::string& what, const std::string& file, const std::string& folder) {
  std::string outcome;
  if (what == "theme") {
    sz::SisTheme read;
    sz::Error err;
    outcome = sz::ReadSisThemeFile(file, &read, &err) ? "opened" : "refused: " + err.message;
  } else if (what == "dumpsis") {
    std::ostringstream out;
    const int rc = sz::RunDumpsis({file}, out);
    const std::string text = out.str();
    outcome = "exit " + std::to_string(rc) + ", " + std::to_string(text.size()) + " bytes listed";
    if (rc != 0) outcome += ": " + text.substr(0, text.find('\n'));
  } else {
    std::vector<std::string> args = {what == "bmconv/v" ? "/v" : "/u", file};
    if (what == "bmconv/u") args.push_back("out.bmp");
    std::string out, err;
    const int rc = sz::RunBmconv(args, folder, &out, &err);
    outcome = "exit " + std::to_string(rc) + (err.empty() ? "" : ": " + err.substr(0, err.find('\n')));
  }
  std::printf("%ld\n%s\n", sz::bench::PeakKb(), outcome.c_str());
  return 0;
}

struct Result {
  double ms = 0;      // wall clock
  double cpu_ms = 0;  // user and system time of the child
  long peak_kb = -1;
  std::string outcome;
};

Result RunChild(const std::string& self, const std::vector<std::string>& args) {
  Result r;
  const auto t0 = std::chrono::steady_clock::now();
  int out = -1;
  const pid_t pid = sz::bench::StartChild(self, args, &out);
  if (pid < 0) return r;
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(out);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  r.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    r.outcome = "died";
    return r;
  }
  const std::size_t cut = text.find('\n');
  r.peak_kb = std::atol(text.c_str());
  r.outcome = cut == std::string::npos ? "" : text.substr(cut + 1, text.find('\n', cut + 1) - cut - 1);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "run") return RunOne(argv[2], argv[3], argv[4]);
  const std::string self = fs::canonical("/proc/self/exe").string();
  const fs::path dir = fs::temp_directory_path() / "bench_hostile";
  fs::remove_all(dir);
  fs::create_directories(dir);

  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<sz::hostile::Bomb> bombs = sz::hostile::Bombs();
  std::printf("(files made in %.1f s)\n\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  std::printf("%-30s %-9s %8s %8s %8s %8s  %s\n", "file", "reader", "file KB", "wall ms", "cpu ms",
              "peak MB", "outcome");
  long base_kb = RunChild(self, {"run", "bmconv/v", (dir / "none").string(), dir.string()}).peak_kb;
  for (std::size_t i = 0; i < bombs.size(); ++i) {
    const sz::hostile::Bomb& b = bombs[i];
    const std::string sis = (dir / ("bomb" + std::to_string(i) + ".sis")).string();
    const std::string mbm = (dir / ("bomb" + std::to_string(i) + ".mbm")).string();
    sz::Error err;
    sz::WriteFileAtomic(sis, b.sis, &err);
    if (!b.mbm.empty()) sz::WriteFileAtomic(mbm, b.mbm, &err);
    struct Run {
      const char* reader;
      const std::string* file;
      std::size_t bytes;
    };
    std::vector<Run> runs = {{"theme", &sis, b.sis.size()}, {"dumpsis", &sis, b.sis.size()}};
    if (!b.mbm.empty()) {
      runs.push_back({"bmconv/v", &mbm, b.mbm.size()});
      runs.push_back({"bmconv/u", &mbm, b.mbm.size()});
    }
    for (const Run& run : runs) {
      const Result r = RunChild(self, {"run", run.reader, *run.file, dir.string()});
      std::printf("%-30s %-9s %8zu %8.0f %8.0f %8.1f  %s\n", b.name.c_str(), run.reader,
                  run.bytes / 1024, r.ms, r.cpu_ms, r.peak_kb / 1024.0, r.outcome.substr(0, 100).c_str());
    }
  }
  std::printf("\n(peak memory of a process that reads nothing: %.1f MB)\n", base_kb / 1024.0);
  fs::remove_all(dir);
  return 0;
}
