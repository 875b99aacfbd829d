// Time of the export's five bmconv command lines on 176 x 220 screens:
//   bmconv EidPic.mbm /c24EidPic0.bmp ... /c24EidPic4.bmp   (176x12 + 4 x 176x68)
//   bmconv wallpaperK.mbm /c24wallpaperK.bmp EidPic0.bmp    (174x132 + the banner at 2 bpp)
// in-process (reading, converting, compressing, writing) and as processes
// of the built program, as the export runs them.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/bmp_read.h"
#include "pictures/bmp_write.h"
#include "os/file_util.h"
#include "tools/bmconv/bmconv_cli.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The sample screens when the sources are at hand; otherwise bands, a ramp
// and noise of the same size.
sz::Image Screen(int p) {
  const fs::path file = fs::path(__FILE__).parent_path().parent_path() / "assets" /
                        ("sample" + std::to_string(p) + ".bmp");
  sz::Bytes bytes;
  sz::Image img;
  std::string why;
  if (sz::ReadWholeFile(file.string(), &bytes, nullptr) &&
      sz::DecodeBmp(bytes.data(), bytes.size(), 176, 220, &img, &why) && img.width == 176 &&
      img.height == 220)
    return img;
  img = sz::Image::Make(176, 220);
  unsigned s = 12345u * p;
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 176; ++x) {
      s = s * 1103515245u + 12345u;
      img.At(x, y) = y < 68 ? sz::Rgb(x + 40 * p, y * 3, 255 - x) : (y / 22 + x / 44) % 3 ? sz::Rgb(40 * p, 200, 90) : (s >> 8) & 0xFFFFFF;
    }
  return img;
}

sz::Image Crop(const sz::Image& src, int x0, int y0, int w, int h) {
  sz::Image out = sz::Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.At(x, y) = src.At(x0 + x, y0 + y);
  return out;
}

void Save(const fs::path& dir, const std::string& name, const sz::Image& img) {
  sz::Error e;
  if (!sz::SaveBmp24((dir / name).string(), img, &e)) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    std::exit(1);
  }
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "bench_bmconv";
  fs::remove_all(dir);
  fs::create_directories(dir);

  // The export's slices: banner, top bands, wallpapers without the side columns.
  sz::Image banner = Screen(1);
  banner = Crop(banner, 0, 200, 176, 12);
  Save(dir, "EidPic0.bmp", banner);
  for (int p = 1; p <= 4; ++p) {
    const sz::Image screen = Screen(p);
    Save(dir, "EidPic" + std::to_string(p) + ".bmp", Crop(screen, 0, 0, 176, 68));
    Save(dir, "wallpaper" + std::to_string(p) + ".bmp", Crop(screen, 1, 68, 174, 132));
  }
  std::vector<std::vector<std::string>> lines = {
      {"EidPic.mbm", "/c24EidPic0.bmp", "/c24EidPic1.bmp", "/c24EidPic2.bmp", "/c24EidPic3.bmp",
       "/c24EidPic4.bmp"}};
  for (int k = 1; k <= 4; ++k) {
    const std::string n = std::to_string(k);
    lines.push_back({"wallpaper" + n + ".mbm", "/c24wallpaper" + n + ".bmp", "EidPic0.bmp"});
  }

  // In-process: the median of many rounds per command line, wall clock and
  // processor time (the machine may be shared; processor time is steadier).
  constexpr int kRounds = 200;
  double total_us = 0, total_cpu_us = 0;
  std::printf("bmconv, in-process (median of %d rounds):     wall      cpu     output\n", kRounds);
  for (const auto& args : lines) {
    std::vector<double> us, cpu_us;
    for (int r = 0; r < kRounds; ++r) {
      std::string out, err;
      const auto t0 = Clock::now();
      const std::clock_t c0 = std::clock();
      const int code = sz::RunBmconv(args, dir.string(), &out, &err);
      cpu_us.push_back(1e6 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      if (code != 0) {
        std::fprintf(stderr, "%s%s", out.c_str(), err.c_str());
        return 1;
      }
    }
    std::sort(us.begin(), us.end());
    std::sort(cpu_us.begin(), cpu_us.end());
    total_us += us[us.size() / 2];
    total_cpu_us += cpu_us[cpu_us.size() / 2];
    std::printf("  %-42s %6.0f us %6.0f us %7ju bytes\n", args[0].c_str(), us[us.size() / 2],
                cpu_us[cpu_us.size() / 2], static_cast<std::uintmax_t>(fs::file_size(dir / args[0])));
  }
  std::printf("  %-42s %6.0f us %6.0f us\n", "all five", total_us, total_cpu_us);

  // As processes of the built program, the way the export runs it.
  const fs::path exe = fs::path(SZ_RUN_DIR) / "bmconv";
  if (!fs::exists(exe)) {
    std::printf("bmconv as a process: %s not built, skipped\n", exe.string().c_str());
    return 0;
  }
  constexpr int kProcessRounds = 20;
  std::vector<double> ms;
  for (int r = 0; r < kProcessRounds; ++r) {
    const auto t0 = Clock::now();
    for (const auto& args : lines) {
      std::string cmd = "cd '" + dir.string() + "' && '" + exe.string() + "'";
      for (const auto& a : args) cmd += " " + a;
      cmd += " >/dev/null";
      if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        return 1;
      }
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("bmconv as five processes (through the shell), median of %d: %.1f ms\n",
              kProcessRounds, ms[ms.size() / 2]);
  fs::remove_all(dir);
  return 0;
}
