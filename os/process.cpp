/*
 * Handles command lines as text and decides whether the program folder is used for work.
 * SplitCommandLine and CommandLineArguments both end the program name at the first blank outside
 * quotes, one returning unquoted words, the other the untouched rest. Only WorksInProgramFolder
 * reaches the file system.
 */
#include "os/process.h"

#include <filesystem>
#include <system_error>

#include "os/file_util.h"
#include "os/utf8_path.h"

namespace sz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  if (i == n) return words;

  // The program name: quotes group, nothing escapes.
  std::string program;
  bool quoted = false;
  for (; i < n; ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (IsBlank(c) && !quoted) {
      break;
    } else {
      program += c;
    }
  }
  words.push_back(std::move(program));

  // The arguments.
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) break;
    std::string word;
    quoted = false;
    while (i < n) {
      std::size_t slashes = 0;
      while (i < n && line[i] == '\\') {
        ++slashes;
        ++i;
      }
      // Three backslashes before a quote give one backslash and a literal quote; two give one
      // backslash, and the quote opens or closes a group.
      if (i < n && line[i] == '"') {
        word.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          word += '"';  // escaped quote
          ++i;
        } else if (quoted && i + 1 < n && line[i + 1] == '"') {
          word += '"';  // "" inside quotes
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
        continue;
      }
      word.append(slashes, '\\');
      if (i == n || (IsBlank(line[i]) && !quoted)) break;
      word += line[i++];
    }
    // Pushed even when empty, so `""` counts as an argument; an unclosed quote runs to the end of
    // the line.
    words.push_back(std::move(word));
  }
  return words;
}

std::string_view CommandLineArguments(std::string_view command_line) {
  std::size_t i = 0;
  while (i < command_line.size() && IsBlank(command_line[i])) ++i;
  bool quoted = false;
  for (; i < command_line.size(); ++i) {
    if (command_line[i] == '"') quoted = !quoted;
    else if (IsBlank(command_line[i]) && !quoted) break;
  }
  while (i < command_line.size() && IsBlank(command_line[i])) ++i;
  // A view into `command_line`, valid only as long as the caller's text.
  return command_line.substr(i);
}

std::string WithoutCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A lone CR stays, and CR CR LF becomes CR LF.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

bool WorksInProgramFolder(const std::string& program_folder) {
  std::error_code ec;
  const auto marker = PathFromUtf8(WithTrailingSeparator(program_folder) + kPortableMarker);
  // The marker is tested first, so a folder without it never gets the trial file.
  return std::filesystem::is_regular_file(marker, ec) && CanWriteInFolder(program_folder);
}

}  // namespace sz
