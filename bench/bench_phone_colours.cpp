// The phone's colours: how fast one screen is turned into them, and how well
// Smooth gradients keeps a gradient.
//
// Times, on a photo-like 176 x 220 screen (bench::PhotoRow), each the median
// of many runs:
//  - ToPhoneColours: the screen as the phone shows it;
//  - DitherToPhoneColours: the screen dithered into the phone's levels;
//  - one re-compose while dragging with Smooth gradients on: a 1600 x 1200
//    JPEG filling the screen, moved a little (the kept picture is reused),
//    dithered and decorated, against the same with Smooth gradients off.
// Then the quality figures on a 176-pixel horizontal gradient from black to
// white, 220 rows:
//  - cut to the phone's levels (ToPhoneColours), the number of levels each
//    channel shows: at most 32 for red and blue, 64 for green;
//  - dithered, the largest difference between the mean of any 8 x 8 block
//    and the same block's mean in the 24-bit picture, per channel.
//
// Goals: ToPhoneColours at most 0.2 ms a screen; dithering at most 2 ms;
// a dithered re-compose under 2 ms; level counts as above; block means
// within 1.0.
//
// Usage: bench_phone_colours [asset folder]   (default: the assets beside the source)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "editor/commands.h"
#include "editor/placement.h"
#include "editor/theme.h"
#include "raster/phone_colours.h"

namespace fs = std::filesystem;
using namespace sz;

namespace {

Image PhotoScreen() {
  Image img = Image::Make(kScreenWidth, kScreenHeight);
  std::vector<std::uint8_t> rgb(kScreenWidth * 3);
  for (int y = 0; y < kScreenHeight; ++y) {
    bench::PhotoRow(y, kScreenWidth, kScreenHeight, 3, rgb.data());
    for (int x = 0; x < kScreenWidth; ++x) img.At(x, y) = Rgb(rgb[x * 3], rgb[x * 3 + 1], rgb[x * 3 + 2]);
  }
  return img;
}

// Median of `rounds` rounds, each `runs` calls of `f`; milliseconds a call.
double MedianMsPerCall(int rounds, int runs, const std::function<void()>& f) {
  std::vector<double> each;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
    each.push_back(d.count() / runs);
  }
  return bench::Median(each);
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  const std::string assets =
      argc > 1 ? argv[1] : (fs::path(__FILE__).parent_path().parent_path() / "assets").string() + "/";

  // Speed on one screen.
  const Image photo = PhotoScreen();
  Image out = photo;
  const double phone_ms = MedianMsPerCall(15, 200, [&] { ToPhoneColours(photo, &out); });
  const double dither_ms = MedianMsPerCall(15, 50, [&] {
    out = photo;
    DitherToPhoneColours(&out);
  });
  const double copy_ms = MedianMsPerCall(15, 50, [&] { out = photo; });

  // Re-composing while dragging, Smooth gradients on and off.
  Error err;
  auto theme = Theme::Load(assets, &err);
  if (!theme) {
    std::fprintf(stderr, "%s\n", err.message.c_str());
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / ("sz-bench-phone-colours-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string jpeg = (dir / "photo.jpg").string();
  bench::WriteJpeg(jpeg, 1600, 1200, false);
  TextOptions plain, smooth;
  smooth.dither_on = true;
  if (!ImportPicture(*theme, 1, jpeg, plain, &err)) {
    std::fprintf(stderr, "%s\n", err.message.c_str());
    return 2;
  }
  const Placement fill = PlacementFor(PlaceMode::kFill, 1600, 1200);
  auto recompose_ms = [&](const Options& options) {
    int i = 0;
    return MedianMsPerCall(9, 100, [&] {
      if (!PlacePicture(*theme, 1, Moved(fill, i % 40 - 20, i % 30 - 15), options, &err)) {
        std::fprintf(stderr, "%s\n", err.message.c_str());
        std::exit(1);
      }
      ++i;
    });
  };
  const double recompose_plain_ms = recompose_ms(plain);
  const double recompose_smooth_ms = recompose_ms(smooth);
  fs::remove_all(dir);

  // Quality on a black-to-white gradient.
  Image gradient = Image::Make(kScreenWidth, kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const int v = (x * 255 + (kScreenWidth - 1) / 2) / (kScreenWidth - 1);
      gradient.At(x, y) = Rgb(v, v, v);
    }
  Image cut, dithered = gradient;
  ToPhoneColours(gradient, &cut);
  DitherToPhoneColours(&dithered);
  std::set<int> levels[3];
  for (int x = 0; x < kScreenWidth; ++x) {
    const Colour c = cut.At(x, 0);
    levels[0].insert(RedOf(c)), levels[1].insert(GreenOf(c)), levels[2].insert(BlueOf(c));
  }
  double worst[3] = {};
  for (int by = 0; by + 8 <= kScreenHeight; by += 8)
    for (int bx = 0; bx + 8 <= kScreenWidth; bx += 8) {
      double sum[3] = {}, want[3] = {};
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const Colour d = dithered.At(x, y), g = gradient.At(x, y);
          sum[0] += RedOf(d), sum[1] += GreenOf(d), sum[2] += BlueOf(d);
          want[0] += RedOf(g), want[1] += GreenOf(g), want[2] += BlueOf(g);
        }
      for (int ch = 0; ch < 3; ++ch) worst[ch] = std::max(worst[ch], std::abs(sum[ch] - want[ch]) / 64);
    }

  const bool phone_ok = phone_ms <= 0.2, dither_ok = dither_ms - copy_ms <= 2,
             recompose_ok = recompose_smooth_ms < 2;
  const bool levels_ok = levels[0].size() <= 32 && levels[1].size() <= 64 && levels[2].size() <= 32;
  const bool means_ok = worst[0] <= 1.0 && worst[1] <= 1.0 && worst[2] <= 1.0;
  std::printf("One 176 x 220 screen, photo-like, medians:\n");
  std::printf("  ToPhoneColours                    %8.3f ms  (goal <= 0.2 ms)   %s\n", phone_ms,
              Verdict(phone_ok));
  std::printf("  DitherToPhoneColours              %8.3f ms  (goal <= 2 ms)     %s\n",
              dither_ms - copy_ms, Verdict(dither_ok));
  std::printf("  re-compose while dragging, 1600 x 1200 JPEG filling the screen:\n");
  std::printf("    Smooth gradients off            %8.3f ms\n", recompose_plain_ms);
  std::printf("    Smooth gradients on             %8.3f ms  (goal < 2 ms)      %s\n",
              recompose_smooth_ms, Verdict(recompose_ok));
  std::printf("Horizontal gradient, black to white over 176 pixels:\n");
  std::printf("  cut to the phone's levels: red %zu, green %zu, blue %zu levels"
              " (goal <= 32, 64, 32)   %s\n",
              levels[0].size(), levels[1].size(), levels[2].size(), Verdict(levels_ok));
  std::printf("  dithered: largest 8 x 8 block mean off the picture's: red %.3f, green %.3f,"
              " blue %.3f (goal <= 1.0)   %s\n",
              worst[0], worst[1], worst[2], Verdict(means_ok));
  const bool pass = phone_ok && dither_ok && recompose_ok && levels_ok && means_ok;
  std::printf("  %s\n", pass ? "ok" : "MISSED");
  return pass ? 0 : 1;
}
