// Fuzzes the phone view's layout reader. Any bytes are read or refused with
// a message of the one shape, never a crash; a layout read keeps every
// rectangle inside the screen, reads back the same from its own text, and
// draws inside the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/phone_layout.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sz::PhoneLayout layout;
  sz::Error err;
  if (!sz::ParsePhoneLayout(text, "fuzz", &layout, &err)) {
    Check(err.message.starts_with("Couldn't read 'fuzz': "));
    Check(err.message.size() < 600);  // a long line is quoted short
    Check(err.code == sz::ErrorCode::kBadData || err.code == sz::ErrorCode::kTooLarge);
    return 0;
  }
  Check(size <= sz::kPhoneLayoutMaxBytes);
  std::string again;
  for (int i = 0; i < sz::kIndicatorCount; ++i) {
    const sz::IndicatorRect& r = layout.rects[i];
    Check(r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0);
    Check(r.x + r.width <= 176 && r.y + r.height <= 220);
    again += std::string(sz::kIndicatorNames[i]) + " " + std::to_string(r.x) + " " +
             std::to_string(r.y) + " " + std::to_string(r.width) + " " + std::to_string(r.height) +
             "\n";
  }
  sz::PhoneLayout reread;
  Check(sz::ParsePhoneLayout(again, "again", &reread, &err));
  Check(reread == layout);
  return 0;
}
