// The user's own settings: choices that outlive a run (how the screens are
// shown), kept in a small text file of `key=value` lines in the user's
// configuration folder. A setting never decides what goes into a package.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/error.h"

namespace sz {

// Where this user's settings live, whether or not the file exists yet: on
// POSIX "$XDG_CONFIG_HOME/skinwright-zorb/settings" ($XDG_CONFIG_HOME
// defaulting to "$HOME/.config" when unset or not absolute), on Windows
// "%APPDATA%\Skinwright Zorb\settings". "" when the environment names no
// such folder: nothing is then remembered.
std::string UserSettingsPath();

// A settings file is a handful of lines; anything larger is not one of ours.
constexpr std::uint64_t kSettingsSizeLimit = 64 * 1024;

// The lines of a settings file. Each `key=value` line sets one key (spaces
// around either are ignored, a later line wins over an earlier one); empty
// lines, lines starting with '#' and anything else are kept as they stand
// but mean nothing, so a file edited by hand, or written by a later version
// with keys this one does not know, survives being saved again.
class Settings {
 public:
  // The settings in `path`. A missing or unreadable file, or one over
  // kSettingsSizeLimit, reads as no settings: every key has its default.
  static Settings Read(const std::string& path);
  static Settings Parse(std::string_view text);

  // The value of `key`, or "" when no line sets it.
  std::string Value(std::string_view key) const;
  // An on/off choice: "on" or "off"; `fallback` when the key is missing or
  // holds anything else.
  bool Flag(std::string_view key, bool fallback) const;

  // Sets `key` (no '=', no line break; spaces around it are dropped) on the
  // last line that sets it, else on a new line at the end; earlier lines
  // setting it go.
  void Set(std::string_view key, std::string_view value);
  void SetFlag(std::string_view key, bool on) { Set(key, on ? "on" : "off"); }
  // Drops every line that sets `key`: it has its default again.
  void Remove(std::string_view key);

  // The file's text: the lines, each ended by a line feed.
  std::string Text() const;
  // Writes Text() to `path` all or nothing, making its folder first. The
  // file is the program's own: a link standing under its name is replaced,
  // never followed.
  bool Write(const std::string& path, Error* err) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace sz
