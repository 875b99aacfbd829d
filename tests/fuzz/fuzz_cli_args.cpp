// Fuzzes skinwright-cli's argument parsing; the input is the argument list,
// one argument per line. Any list parses or is refused with a message; what
// parses is within the documented ranges: a banner palette 0 to 4, zooms in
// (0, kMaxPlaceScale], every explicit placement finite and only on a palette
// that has a picture, a preview scale 1 to kMaxPreviewScale, and the
// preview's looks changed only when there is a preview.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The arguments after the program's name, as ParseCliArgs takes them.
  std::vector<std::string> argv;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    argv.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  sz::CliArgs args;
  sz::Error err;
  if (!sz::ParseCliArgs(argv, &args, &err)) {
    Check(!err.message.empty());
    return 0;
  }
  Check(args.stamp >= 0 && args.stamp <= sz::kPaletteCount);
  Check(args.preview_scale >= 1 && args.preview_scale <= sz::kMaxPreviewScale);
  if (args.preview.empty()) Check(args.preview_phone_colours && args.preview_scale == 1);
  for (int p = 0; p < sz::kPaletteCount; ++p) {
    const sz::PlaceRequest& place = args.places[p];
    if (args.pictures[p].empty()) Check(place.named && place.mode == sz::PlaceMode::kCorner);
    const sz::Placement at = sz::Resolve(place, 640, 480);
    Check(std::isfinite(at.x) && std::isfinite(at.y));
    Check(at.scale > 0 && at.scale <= sz::kMaxPlaceScale);
  }
  return 0;
}
