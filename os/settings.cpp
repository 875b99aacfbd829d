/*
 * Splits a settings file's text into raw lines and reads meaning into a line only when a key is
 * looked up, set or dropped. Read loads the bytes for Parse; lookups and edits both go through
 * Setting, so they agree on which lines count. The lines are the only state, and edits stay in
 * memory until Write joins them with Text and saves the result.
 */
#include "os/settings.h"

#include <filesystem>
#include <system_error>

#include "os/file_util.h"
#include "os/utf8_path.h"

namespace sz {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The key a line sets and its value; false for a line that sets none (empty,
// a comment, no '=', nothing before it).
bool Setting(std::string_view line, std::string_view* key, std::string_view* value) {
  const std::string_view content = Trimmed(line);
  const std::size_t equals = content.find('=');
  // Only the first '=' splits the line, so "a=b=c" sets "a" to "b=c".
  if (content.empty() || content.front() == '#' || equals == std::string_view::npos) return false;
  *key = Trimmed(content.substr(0, equals));
  *value = Trimmed(content.substr(equals + 1));
  return !key->empty();
}

}  // namespace

Settings Settings::Read(const std::string& path) {
  Bytes bytes;
  if (path.empty() || !ReadWholeFile(path, &bytes, nullptr, kSettingsSizeLimit)) return {};
  return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Settings Settings::Parse(std::string_view text) {
  Settings settings;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A file edited on Windows ends its lines in CR LF; all of a line's
    // trailing CRs go, or a saved line would lose one more at each reading.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    settings.lines_.emplace_back(line);
    // Without a final line feed the rest is the last line; with one, no empty line is added, so
    // "a=1\n" stays one line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return settings;
}

std::string Settings::Value(std::string_view key) const {
  // Searched from the end, since a later line wins; `key` is compared as given, without trimming.
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
    std::string_view k, v;
    if (Setting(*line, &k, &v) && k == key) return std::string(v);
  }
  return "";
}

bool Settings::Flag(std::string_view key, bool fallback) const {
  const std::string value = Value(key);
  if (value == "on") return true;
  if (value == "off") return false;
  return fallback;
}

void Settings::Set(std::string_view key, std::string_view value) {
  key = Trimmed(key);
  value = Trimmed(value);
  // A key or value that would break the file's lines is never written.
  if (key.empty() || key.front() == '#' || key.find_first_of("=\r\n") != std::string_view::npos ||
      value.find_first_of("\r\n") != std::string_view::npos)
    return;
  const std::string line = std::string(key) + "=" + std::string(value);
  bool set = false;
  // Walks backwards so the winning line is the one rewritten: setting "a" to 4 in "a=1", "b=2",
  // "a=3" leaves "b=2", "a=4".
  for (auto it = lines_.end(); it != lines_.begin();) {
    --it;
    std::string_view k, v;
    if (!Setting(*it, &k, &v) || k != key) continue;
    if (set) {
      // erase returns the position after the removed line, so the next step back lands on the line
      // before it.
      it = lines_.erase(it);
    } else {
      *it = line;
      set = true;
    }
  }
  if (!set) lines_.push_back(line);
}

void Settings::Remove(std::string_view key) {
  key = Trimmed(key);
  std::erase_if(lines_, [key](const std::string& line) {
    std::string_view k, v;
    return Setting(line, &k, &v) && k == key;
  });
}

std::string Settings::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

bool Settings::Write(const std::string& path, Error* err) const {
  namespace fs = std::filesystem;
  const fs::path folder = PathFromUtf8(path).parent_path();
  std::error_code ec;
  // A bare file name has no parent folder; `ec` then stays clear and the write goes ahead.
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec)
    return Fail(err, "create", Utf8FromPath(folder), ec.message(), ErrorCodeFromErrno(ec.value()));
  const std::string text = Text();
  return WriteFileAtomic(path, text.data(), text.size(), err, "save", Durability::kFlushed,
                         NameOwner::kProgram);
}

}  // namespace sz
