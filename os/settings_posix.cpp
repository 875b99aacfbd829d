#include <cstdlib>
#include <string>

#include "os/settings.h"

namespace sz {

std::string UserSettingsPath() {
  auto with_slash = [](std::string folder) {
    if (folder.back() != '/') folder += '/';
    return folder;
  };
  // As the XDG base directory rules say: a relative $XDG_CONFIG_HOME is ignored.
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home && config_home[0] == '/') return with_slash(config_home) + "skinwright-zorb/settings";
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) return "";
  return with_slash(home) + ".config/skinwright-zorb/settings";
}

}  // namespace sz
