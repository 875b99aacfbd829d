// Fuzzes bmconv's command line and command files. Each input is run twice in
// a scratch folder holding two small BMPs and an MBM: once as a command file
// ("bmconv c.txt"), once split at line ends into arguments. Whatever it
// asks, bmconv must answer with an exit code it documents and explain every
// failure.
//
// Names stay inside the scratch folder: an input whose arguments could
// reach another folder (a "/" after the first character, a leading "/" that
// names something in the root folder, a "\") is skipped, since bmconv takes
// such names as they stand and may write there. So is one where a name that
// bmconv writes (a compile's output, /u's BMPs) starts with "/": an unknown
// option in that place is the output's name, a file in the root folder.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/bmp_write.h"
#include "raster/image.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tools/bmconv/bmconv_cli.h"
#include "tools/bmconv/mbm.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Str(const sz::Bytes& b) { return std::string(b.begin(), b.end()); }

const sz_fuzz::Fixtures& Files() {
  static const sz_fuzz::Fixtures files = [] {
    sz::Image img = sz::Image::Make(3, 2, sz::kWhite);
    img.At(1, 0) = sz::Rgb(200, 10, 30);
    img.At(2, 1) = sz::Rgb(0, 0, 0);
    sz::Bytes mbm;
    std::string why;
    Check(sz::EncodeMbm({sz::MakeMbmBitmap(img, {8, true}, 0, 0)}, true, &mbm, &why));
    return sz_fuzz::Fixtures{{"a.bmp", Str(sz::EncodeBmp24(img))},
                             {"b.bmp", Str(sz::EncodeBmp24(sz::Image::Make(1, 1, sz::kBlack)))},
                             {"m.mbm", Str(mbm)}};
  }();
  return files;
}

bool SafeName(const std::string& arg) {
  if (arg.find('\\') != std::string::npos) return false;
  const std::size_t slash = arg.find('/', 1);
  if (slash != std::string::npos) return false;
  if (arg.size() > 1 && arg[0] == '/') {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(arg), ec) || ec) return false;
  }
  return true;
}

// Whether every name bmconv would write, reading `args` as its dispatch
// does, is free of a leading "/".
bool WritesOnlyRelativeNames(const std::vector<std::string>& args) {
  if (args.empty()) return true;
  auto letter = [](const std::string& a) { return static_cast<char>(std::tolower(static_cast<unsigned char>(a[1]))); };
  auto is_switch = [&](const std::string& a, char l) { return a.size() == 2 && a[0] == '/' && letter(a) == l; };
  auto relative = [](const std::string& a) { return a.empty() || a[0] != '/'; };
  if (is_switch(args[0], 'u')) return std::all_of(args.begin() + std::min<std::size_t>(2, args.size()), args.end(), relative);
  if (is_switch(args[0], 'v')) return true;
  std::size_t i = 0;
  for (; i < args.size() && args[i].size() >= 2 && args[i][0] == '/'; ++i) {
    const char l = letter(args[i]);
    if (l == 'h' || l == 'p') continue;
    if (args[i].size() != 2 || (l != 'n' && l != 'q' && l != 'r' && l != 's')) break;
  }
  return i >= args.size() || relative(args[i]);
}

// The command file's words as bmconv splits them: white space separates,
// "//" starts a comment to the end of the line, Ctrl-Z is dropped. Used only
// to decide whether an input is safe to run.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == 0x1A) continue;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

void Run(const std::vector<std::string>& args, const sz_fuzz::Scratch& scratch) {
  scratch.Reset(Files());
  std::string out, err;
  const int code = sz::RunBmconv(args, scratch.folder(), &out, &err);
  Check(code == sz::kBmconvOk || code == sz::kBmconvNoMemory || code == sz::kBmconvUnsupported ||
        (code >= sz::kBmconvNoFile && code <= sz::kBmconvMismatch) ||
        code == sz::kBmconvUnknownCompression || code == sz::kBmconvBadMode ||
        code == sz::kBmconvBadPalette);
  Check(code == sz::kBmconvOk || !out.empty() || !err.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const sz_fuzz::Scratch scratch;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = Words(text);
  if (!std::all_of(words.begin(), words.end(), SafeName) || !WritesOnlyRelativeNames(words)) return 0;

  // As a command file.
  sz_fuzz::Fixtures files = Files();
  scratch.Reset(files);
  scratch.Write("c.txt", text);
  {
    std::string out, err;
    const int code = sz::RunBmconv({"c.txt"}, scratch.folder(), &out, &err);
    Check(code == sz::kBmconvOk || !err.empty() || !out.empty());
  }

  // As arguments, one per line (empty lines are empty arguments).
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!std::all_of(args.begin(), args.end(), SafeName) || !WritesOnlyRelativeNames(args)) return 0;
  Run(args, scratch);
  return 0;
}
