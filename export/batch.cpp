#include "export/batch.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "os/error.h"
#include "os/file_util.h"
#include "os/process.h"
#include "os/utf8_path.h"

namespace sz {

namespace fs = std::filesystem;

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The interpreter's own word splitting: blanks separate, double quotes group,
// nothing escapes.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return words;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
      if (line[i] == '"') quoted = !quoted;
      else word += line[i];
    }
    words.push_back(std::move(word));
  }
}

// The working folder's entries, listed once for the whole script: a script
// of many `del` words would otherwise list the folder again for each one.
// Nothing but the script's own deletions changes the folder while it runs.
class FolderEntries {
 public:
  struct Entry {
    fs::path path;
    std::string name;  // the file name, as UTF-8
  };

  explicit FolderEntries(const std::string& folder)
      : dir_(folder.empty() ? fs::path(".") : PathFromUtf8(folder)) {}

  // The entries, listed on first use. A listing that failed part way is
  // used as far as it got, and tried again next time.
  std::vector<Entry>& Get() {
    if (complete_) return entries_;
    entries_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
      entries_.push_back({it->path(), Utf8FromPath(it->path().filename())});
    complete_ = !ec;
    return entries_;
  }

 private:
  fs::path dir_;
  std::vector<Entry> entries_;
  bool complete_ = false;
};

// Deletes every regular file of the folder whose name matches `name`
// ignoring case: on the platform these are all the one file. Returns false
// if one could not be deleted.
bool DeleteMatching(FolderEntries& folder, const std::string& name, std::string* output) {
  if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
    if (output) *output += "The filename, directory name, or volume label syntax is incorrect.\n";
    return false;
  }
  if (name.find_first_of("*?") != std::string::npos) {
    if (output) *output += "Wildcards are not supported: " + name + "\n";
    return false;
  }
  std::vector<FolderEntries::Entry>& entries = folder.Get();
  bool ok = true;
  for (auto e = entries.begin(); e != entries.end();) {
    if (!SameNoCase(e->name, name)) {
      ++e;
      continue;
    }
    const fs::path& p = e->path;
    std::error_code kind_ec;
    // Folders and special files are not ours to delete; neither are hidden
    // or system files (the program's manifest is one). A link goes, not
    // what it points to.
    fs::file_status st = fs::symlink_status(p, kind_ec);
    if ((!fs::is_regular_file(st) && !fs::is_symlink(st)) || IsHiddenOrSystemFile(Utf8FromPath(p))) {
      ++e;
      continue;
    }
    std::error_code rm_ec;
    if (!fs::remove(p, rm_ec) && rm_ec) {
      if (output) *output += MakeError("delete", Utf8FromPath(p), rm_ec.message()).message + "\n";
      ok = false;
      ++e;
    } else {
      e = entries.erase(e);  // gone, or already gone
    }
  }
  return ok;
}

}  // namespace

bool IsBatchFileName(std::string_view name) {
  auto ends = [&](std::string_view ext) {
    return name.size() > ext.size() && SameNoCase(name.substr(name.size() - ext.size()), ext);
  };
  return ends(".bat") || ends(".cmd");
}

int RunBatchScript(std::string_view script, const std::string& working_folder,
                   std::string* output) {
  int exit_code = 0;
  FolderEntries folder(working_folder);
  std::size_t pos = 0;
  while (pos < script.size()) {
    std::size_t end = script.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(pos, end - pos);
    pos = end;
    if (pos < script.size() && script[pos] == '\r') ++pos;
    if (pos < script.size() && script[pos] == '\n') ++pos;

    while (!line.empty() && (IsBlank(line.front()) || line.front() == '@')) line.remove_prefix(1);
    if (line.empty() || line.substr(0, 2) == "::") continue;
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    const std::string& command = words[0];
    if (SameNoCase(command, "rem")) continue;
    if (SameNoCase(command, "del") || SameNoCase(command, "erase")) {
      if (words.size() == 1) {
        if (output) *output += "The syntax of the command is incorrect.\n";
        exit_code = 1;
      }
      for (std::size_t i = 1; i < words.size(); ++i)
        if (!DeleteMatching(folder, words[i], output)) exit_code = 1;
      continue;
    }
    if (output)
      *output += "'" + command +
                 "' is not recognized as an internal or external command,\n"
                 "operable program or batch file.\n";
    exit_code = 1;
  }
  return exit_code;
}

bool RunBatchFile(const std::string& path, const std::string& working_folder, int* exit_code,
                  std::string* output) {
  Bytes text;
  Error err;
  if (!ReadWholeFile(path, &text, &err, std::uint64_t{1} << 20)) {
    if (output) *output += err.message + "\n";
    return false;
  }
  int code = RunBatchScript(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), working_folder,
      output);
  if (exit_code) *exit_code = code;
  return true;
}

}  // namespace sz
