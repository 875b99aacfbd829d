#include "os/utf8_path.h"

namespace sz {

// char8_t text is UTF-8 by definition: the library converts it to the
// platform's native path encoding, whatever the code page.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace sz
