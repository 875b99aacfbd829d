/*
 * Recognises a set-aside name purely by its text, never looking at the disk.
 */
#include "os/set_aside.h"

#include <cctype>
#include <string_view>

namespace sz {

bool IsSetAsideName(const std::string& file_name, const std::string& target_name) {
  constexpr std::string_view kMark = ".earlier";
  constexpr std::size_t kUnique = 6;
  const std::string_view name = file_name;
  // The exact length matters: without it "a.earlier" would pass for "a", its last six characters
  // being "arlier".
  if (name.size() != target_name.size() + kMark.size() + kUnique ||
      name.substr(0, target_name.size()) != target_name ||
      name.substr(target_name.size(), kMark.size()) != kMark)
    return false;
  for (char c : name.substr(name.size() - kUnique))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace sz
