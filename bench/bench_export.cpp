// "Save SIS" end to end for four imported palettes, against its floor: six
// starts of a program that does nothing (posix_spawn, the cheapest way to
// start one) plus the compression work the tools must do anyway (the nine
// bitmaps encoded as bmconv encodes them, and the package's files deflated as
// makesis does). The ratio shows what the pipeline costs beyond that: BMP
// files, tool start-up, reading and writing.
//
// The two run alternately in one process, so both meet the same machine; the
// figure compared is CPU time, ours plus our children's (user and system),
// which other work on a busy machine disturbs less than the clock. Medians.
//
// Needs the program's run folder: the assets, the companions, bmconv and
// makesis (build everything first, then `--target bench`).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "export/export.h"
#include "export/text_files.h"
#include "pictures/bmp_write.h"
#include "os/process.h"
#include "tools/bmconv/mbm.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kRunDir = std::string(SZ_RUN_DIR) + "/";
constexpr int kRuns = 15;

extern "C" char** environ;

// CPU time (user and system) used so far, in milliseconds, by this process
// or by its children that were waited for.
double CpuMs(int who) {
  rusage u{};
  getrusage(who, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
double CpuMsWithChildren() { return CpuMs(RUSAGE_SELF) + CpuMs(RUSAGE_CHILDREN); }

// Starts `path` with no arguments and waits for it: a process start with
// nothing of ours around it.
int SpawnAndWait(const std::string& path) {
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A photo-like picture: smooth gradients with fine noise, which RLE cannot
// shrink much (the costly case for the converters).
sz::Image MakePhoto(int seed) {
  sz::Image img = sz::Image::Make(240, 320);
  unsigned state = 12345u + static_cast<unsigned>(seed);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      state = state * 1103515245u + 12345u;
      int noise = static_cast<int>((state >> 16) & 15);
      img.At(x, y) = sz::Rgb((x + seed * 40) & 0xFF, (y + noise) & 0xFF, (x * y / 64 + noise) & 0xFF);
    }
  return img;
}

sz::Image Crop(const sz::Image& from, int x, int y, int width, int height) {
  sz::Image out = sz::Image::Make(width, height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) out.At(col, row) = from.At(x + col, y + row);
  return out;
}

std::size_t Deflate(const sz::Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  sz::Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
  return size;
}

// The floor's compression: what bmconv encodes and makesis deflates.
std::size_t CompressionWork(sz::Theme& theme, const sz::Bytes& notes, const sz::Bytes& stowfix,
                            const sz::Bytes& unstow) {
  sz::Image banner;
  sz::Error err;
  theme.banner().stored().DecodeTopLeft(176, 12, &banner, &err);
  const sz::MbmMode colour{24, true};
  std::vector<sz::MbmBitmap> idle{sz::MakeMbmBitmap(banner, colour, 0, 0)};
  for (int p = 1; p <= 4; ++p)
    idle.push_back(sz::MakeMbmBitmap(Crop(theme.screen(p).drawn(), 0, 0, 176, 68), colour, 0, 0));
  sz::Bytes mbm;
  std::string reason;
  sz::EncodeMbm(idle, true, &mbm, &reason);
  std::size_t total = Deflate(mbm);
  for (int k = 1; k <= 4; ++k) {
    std::vector<sz::MbmBitmap> wall{
        sz::MakeMbmBitmap(Crop(theme.screen(k).drawn(), 1, 68, 174, 132), colour, 0, 0),
        sz::MakeMbmBitmap(banner, sz::kMbmDefaultMode, 0, 0)};
    sz::EncodeMbm(wall, true, &mbm, &reason);
    // The background and the four wallpapers: five wallpaper files in all.
    total += Deflate(mbm) * (k == 1 ? 2 : 1);
  }
  return total + Deflate(notes) + Deflate(stowfix) + Deflate(unstow);
}

}  // namespace

int main() {
  for (const char* needed : {"bmconv", "makesis", "sample1.bmp", "stowfix.dat"})
    if (!fs::exists(kRunDir + needed)) {
      std::printf("bench_export: %s%s is missing; build everything first\n", kRunDir.c_str(),
                  needed);
      return 0;
    }
  sz::Error err;
  auto theme = sz::Theme::Load(kRunDir, &err);
  if (!theme) {
    std::printf("bench_export: %s\n", err.message.c_str());
    return 1;
  }
  fs::path scratch = fs::temp_directory_path() / ("sz_bench_export_" + std::to_string(::getpid()));
  fs::create_directories(scratch / "work");
  const std::string work = (scratch / "work").string() + "/";
  for (const char* name : sz::kCompanionFiles) fs::copy_file(kRunDir + name, work + name);
  sz::TextOptions options;
  for (int p = 1; p <= 4; ++p) {
    const std::string photo = (scratch / ("photo" + std::to_string(p) + ".bmp")).string();
    if (!sz::SaveBmp24(photo, MakePhoto(p), &err) ||
        !sz::ImportPicture(*theme, p, photo, options, &err)) {
      std::printf("bench_export: %s\n", err.message.c_str());
      return 1;
    }
  }
  theme->work_folder = work;

  const std::string notes_text = sz::InstallNotesText();
  const sz::Bytes notes(notes_text.begin(), notes_text.end());
  sz::Bytes stowfix, unstow;
  sz::ReadWholeFile(kRunDir + "stowfix.dat", &stowfix, &err);
  sz::ReadWholeFile(kRunDir + "unstow.dat", &unstow, &err);
  const std::string no_op = sz::FindProgram("true", (scratch / "none").string(), work);
  if (no_op.empty()) {
    std::printf("bench_export: no program 'true' on the search path\n");
    return 1;
  }

  std::vector<double> export_ms, export_cpu, export_self_cpu, floor_ms, floor_cpu, spawn_cpu;
  std::size_t sink = 0;
  for (int i = 0; i < kRuns; ++i) {
    sz::ExportSetup setup;
    setup.program_folder = kRunDir;
    auto start = Clock::now();
    double cpu = CpuMsWithChildren();
    const double self_cpu = CpuMs(RUSAGE_SELF);
    sz::ExportResult result = sz::SaveSis(*theme, options, setup);
    export_self_cpu.push_back(CpuMs(RUSAGE_SELF) - self_cpu);
    export_cpu.push_back(CpuMsWithChildren() - cpu);
    export_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!result.ok) {
      std::printf("bench_export: step %d failed: %s\n", static_cast<int>(result.failed_step),
                  result.message.c_str());
      return 1;
    }

    start = Clock::now();
    cpu = CpuMsWithChildren();
    for (int spawn = 0; spawn < 6; ++spawn) sink += static_cast<std::size_t>(SpawnAndWait(no_op));
    spawn_cpu.push_back(CpuMsWithChildren() - cpu);
    sink += CompressionWork(*theme, notes, stowfix, unstow);
    floor_cpu.push_back(CpuMsWithChildren() - cpu);
    floor_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const auto sis_size = fs::file_size(work + sz::kInstallationFile);

  const double e = Median(export_cpu), f = Median(floor_cpu);
  std::printf("Save SIS, four imported palettes, %d runs alternating with its floor (package %llu "
              "bytes), medians:\n",
              kRuns, static_cast<unsigned long long>(sis_size));
  std::printf("  Save SIS: CPU %.1f ms with the converters (%.1f ms in this process), wall %.1f "
              "ms\n",
              e, Median(export_self_cpu), Median(export_ms));
  std::printf("  floor (6 starts of a no-op program + the same MBM encoding and deflate): CPU "
              "%.1f ms, of which starts %.1f ms, wall %.1f ms (%zu)\n",
              f, Median(spawn_cpu), Median(floor_ms), sink % 10);
  std::printf("  ratio Save SIS / floor: CPU %.2f, wall %.2f\n", e / f,
              Median(export_ms) / Median(floor_ms));
  fs::remove_all(scratch);
  return 0;
}
