#include "cli/cli_options.h"

#include <cstddef>
#include <string_view>

namespace sz {

namespace {

// --help's layout: option names in a column of this width after two spaces,
// their text beside them, no line longer than kUsageWidth.
constexpr std::size_t kUsageNameColumn = 19;
constexpr std::size_t kUsageWidth = 79;

std::string WithValue(const CliOption& option) {
  return *option.value ? std::string(option.name) + " " + option.value : option.name;
}

// The text with its `backquotes` taken off.
std::string Plain(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '`') out += c;
  return out;
}

// How many characters UTF-8 `text` holds: its bytes that start one.
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// `text` broken at spaces into lines of at most `width` characters after
// `indent` (a longer word stands alone), each line after the first indented.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width) {
  std::string out, line;
  std::size_t start = 0, line_width = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::size_t word_width = Characters(word);
    if (!line.empty() && line_width + 1 + word_width > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
      line_width = 0;
    }
    line_width += (line.empty() ? 0 : 1) + word_width;
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line + "\n";
}

// Text for a troff line: backslashes doubled as \e, a leading dot or quote
// made harmless, and `code` in bold with its hyphens as minus signs (what
// is typed), other hyphens left as hyphens.
std::string Troff(std::string_view text) {
  std::string out;
  bool code = false;
  for (char c : text) {
    if (c == '`') {
      code = !code;
      out += code ? "\\fB" : "\\fR";
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && code) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// A Markdown table cell: a bar would end it.
std::string Cell(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string CliUsage(const char* (*translate)(const char*)) {
  // Named Tr for xgettext, which finds the texts by that name.
  const auto Tr = [translate](const char* english) {
    return translate ? translate(english) : english;
  };
  std::string out = Tr("Usage: skinwright-cli [options]");
  out += "\n";
  // The paragraph comes broken into lines of at most 80 columns.
  out += Tr("Builds the phone's installation file from four palette screens, as \"Save SIS\"\n"
            "does. Without options it prints this list; to build the sample theme, name one\n"
            "(e.g. --wallpaper 1).");
  out += "\n\n";
  for (const CliOption& option : kCliOptions) {
    std::string line = "  " + WithValue(option);
    const std::size_t column = 2 + kUsageNameColumn;
    // A name too long for its column stands on its own line.
    if (line.size() + 1 > column) {
      out += line + "\n";
      line.clear();
    }
    line.resize(column, ' ');
    out += line + Wrapped(Plain(Tr(option.help)), column, kUsageWidth - column);
  }
  // Broken into lines of at most 80 columns, as the paragraph above.
  out += "\n";
  out += Tr("Exit codes: 0 done, 2 bad arguments or none, 3 unreadable picture or theme,\n"
            "4 export failed, 5 the program's own files (assets, companion files, bmconv,\n"
            "makesis) are missing; stopped during the export by SIGHUP, SIGINT (Ctrl-C) or\n"
            "SIGTERM: 129, 130, 143, once the converters are stopped and the working files\n"
            "removed.");
  out += "\n";
  return out;
}

std::string ManualOptions() {
  std::string out;
  for (const CliOption& option : kCliOptions) {
    out += ".TP\n";
    out += Troff(std::string("`") + option.name + "`");
    if (*option.value) out += " \\fI" + Troff(option.value) + "\\fR";
    out += "\n" + Troff(std::string(option.help) + option.more) + "\n";
  }
  return out;
}

std::string ReadmeOptions() {
  std::string out = "| option | meaning |\n|---|---|\n";
  for (const CliOption& option : kCliOptions)
    out += "| `" + Cell(WithValue(option)) + "` | " + Cell(std::string(option.help) + option.more) +
           " |\n";
  return out;
}

}  // namespace sz
