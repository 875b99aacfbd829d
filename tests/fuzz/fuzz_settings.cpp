// Fuzzes the settings file's reading. Any bytes read as settings; what is
// saved reads back as saved; a key set reads back as set, and setting it
// again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "os/settings.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sz::Settings settings = sz::Settings::Parse(text);
  const bool before = settings.Flag("phone-colours", true);
  Check(sz::Settings::Parse(settings.Text()).Text() == settings.Text());

  // The first line's first word as a key, whatever it holds.
  const std::string key(text.substr(0, text.find_first_of(" =\n")));
  settings.SetFlag(key, !before);
  const std::string saved = settings.Text();
  const sz::Settings read = sz::Settings::Parse(saved);
  Check(read.Text() == saved);
  Check(read.Value(key) == settings.Value(key));
  settings.SetFlag(key, !before);
  Check(settings.Text() == saved);
  settings.SetFlag("phone-colours", !before);
  Check(sz::Settings::Parse(settings.Text()).Flag("phone-colours", before) == !before);
  return 0;
}
