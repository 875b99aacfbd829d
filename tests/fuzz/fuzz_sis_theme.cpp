// Fuzzes opening a theme again from its installation file: any bytes are
// refused with a message or give four whole screens and a wallpaper number
// in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/theme_from_sis.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sz::Bytes file(data, data + size);
  sz::SisTheme theme;
  sz::Error err;
  if (!sz::ReadSisTheme(file, "theme.sis", &theme, &err)) {
    Check(!err.message.empty());
    return 0;
  }
  Check(theme.wallpaper >= 1 && theme.wallpaper <= sz::kPaletteCount);
  for (const sz::Image& screen : theme.screens)
    Check(screen.width == sz::kScreenWidth && screen.height == sz::kScreenHeight);
  return 0;
}
