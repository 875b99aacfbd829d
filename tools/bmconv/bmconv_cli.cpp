#include "tools/bmconv/bmconv_cli.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "os/error.h"
#include "os/file_util.h"
#include "pictures/bmp_write.h"
#include "os/le.h"
#include "os/utf8_path.h"
#include "tools/bmconv/bmp_source.h"
#include "tools/bmconv/mbm.h"

namespace sz {

namespace {

// Command files and palette files are a few lines of text; anything much
// larger is not one, and is refused before it is read.
constexpr std::uint64_t kMaxCommandFileBytes = std::uint64_t{4} << 20;

namespace fs = std::filesystem;

constexpr const char* kBanner = "\n\nBMCONV version 110.\n";

const char* MessageFor(int code) {
  switch (code) {
    case kBmconvOk: return "Success.";
    case kBmconvNoMemory: return "Out of memory.";
    case kBmconvUnsupported: return "ROM image output (/r, /s) is not supported.";
    case kBmconvNoFile: return "File does not exist";  // sic: no period, as the SDK tool
    case kBmconvBadSource: return "Bad source file(s).";
    case kBmconvBadDestination: return "Bad destination file(s).";
    case kBmconvBadCommandFile: return "Bad command file.";
    case kBmconvMismatch: return "Number of sources/targets mismatch.";
    case kBmconvUnknownCompression: return "Unknown source compression type.";
    case kBmconvBadMode: return "Invalid bitmap mode specified.";
    case kBmconvBadPalette: return "Bad palette file.";
    default: return "Error.";
  }
}

const char kUsage[] =
    "\n"
    "BMCONV version 110.\n"
    "Converts Windows bitmaps to the phone's multi-bitmap files and back.\n"
    "\n"
    "Usage:\n"
    "BMCONV [/n] [/hfilename] [/q] [/pfilename] epocfile [OPT]bmp_1 ... [OPT]bmp_n\n"
    "BMCONV [/n] [/q] [/pfilename] epocfile /mepocfile2\n"
    "BMCONV /u epocfile bmp_1 [... bmp_n]\n"
    "BMCONV /v epocfile\n"
    "BMCONV commandfile\n"
    "\n"
    " /n stores the bitmaps uncompressed (the default compresses them).\n"
    " /q is quiet: nothing is printed unless something fails.\n"
    " /hfilename also writes a C++ header with an enum naming the bitmaps.\n"
    " /pfilename reads 256 numbers 0x00BBGGRR, the palette used for /c8.\n"
    "\n"
    " OPT is glued to the bitmap's file name: /1, /2, /4, /8 (grey levels)\n"
    " or /c4, /c8, /c12, /c16, /c24 (colour), bits per pixel; default is /2.\n"
    " /mepocfile2 takes every bitmap of an existing multi-bitmap file.\n"
    "\n"
    " /u writes the bitmaps of epocfile to 24-bit BMPs bmp_1, ..., bmp_n.\n"
    " /v prints a summary of the bitmaps in epocfile.\n"
    " commandfile holds the arguments, separated by spaces or new lines;\n"
    " // starts a comment.\n";

// An argument starting with "/" is an option unless it is plainly a path:
// it names an existing file, or a file in an existing folder other than the
// root (an output about to be created).
bool IsPathArgument(const std::string& arg) {
  if (arg.empty() || arg[0] != '/') return false;
  std::error_code ec;
  if (fs::exists(PathFromUtf8(arg), ec)) return true;
  const fs::path parent = PathFromUtf8(arg).parent_path();
  return parent != fs::path("/") && !parent.empty() && fs::is_directory(parent, ec);
}

bool IsOption(const std::string& arg) { return arg.size() >= 2 && arg[0] == '/' && !IsPathArgument(arg); }

// A one-letter switch: exactly "/x", either case.
bool IsSwitch(const std::string& arg, char letter) {
  return arg.size() == 2 && IsOption(arg) && std::tolower(static_cast<unsigned char>(arg[1])) == letter;
}

// The command file's arguments: separated by white space, "//" starts a
// comment to the end of the line, Ctrl-Z is ignored.
std::vector<std::string> SplitCommandFile(const Bytes& text) {
  std::vector<std::string> args;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = static_cast<char>(text[i]);
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      --i;
      continue;
    }
    if (c == 0x1A) continue;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!cur.empty()) args.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) args.push_back(std::move(cur));
  return args;
}

// First letter upper case, the rest lower case, of the name without folder
// and extension (the header's naming).
std::string HeaderName(const std::string& path) {
  std::string stem = Utf8FromPath(PathFromUtf8(path).stem());
  for (std::size_t i = 0; i < stem.size(); ++i) {
    const auto c = static_cast<unsigned char>(stem[i]);
    stem[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return stem;
}

// The BMP that /u writes: 24-bit, 40-byte header, bottom-up, resolution and
// image-size fields 0, row padding bytes 0xFF (as the SDK tool writes them).
Bytes EncodeDecompiledBmp(const Image& image) {
  return EncodeBmp24(image, {.row_padding = 0xFF, .record_image_size = false});
}

// A depth prefix: "/", an optional lower-case "c", a digit, and a second
// digit when the next character is 2, 4 or 6 (so "/14x.bmp" asks for 14
// bits). The rest is the file name. False for a depth that does not exist.
bool ParseDepthPrefix(const std::string& arg, MbmMode* mode, std::string* name, std::string* why) {
  std::size_t pos = 1;
  const bool colour = pos < arg.size() && arg[pos] == 'c';
  if (colour) ++pos;
  int bpp = -1;
  if (pos < arg.size()) {
    const char d = arg[pos++];
    bpp = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : -1;
    if (bpp >= 0 && pos < arg.size() && (arg[pos] == '2' || arg[pos] == '4' || arg[pos] == '6'))
      bpp = bpp * 10 + (arg[pos++] - '0');
  }
  *name = arg.substr(pos);
  *mode = MbmMode{bpp, colour};
  if (colour && bpp == 32) {
    *why = "32-bit colour is not a display mode of the phone; use /c24";
    return false;
  }
  if (!IsWritableMbmMode(*mode)) {
    *why = "'" + arg.substr(0, pos) + "' is not a depth; use /1, /2, /4, /8, /c4, /c8, /c12, /c16 or /c24";
    return false;
  }
  return true;
}

class Bmconv {
 public:
  Bmconv(std::string folder, std::string* out, std::string* err)
      : folder_(std::move(folder)), out_(out), err_(err) {}

  int Run(const std::vector<std::string>& args) {
    if (args.empty()) {
      *out_ += kUsage;
      return kBmconvOk;
    }
    if (args.size() == 1) return RunCommandFile(args[0]);
    return Dispatch(args);
  }

 private:
  std::string Resolve(const std::string& name) const {
    if (folder_.empty() || PathFromUtf8(name).is_absolute()) return name;
    return Utf8FromPath(PathFromUtf8(folder_) / PathFromUtf8(name));
  }

  void Detail(const std::string& verb, const std::string& path, const std::string& reason) {
    *err_ += MakeError(verb, path, reason).message + "\n";
  }

  // Reads a whole input. A missing file is kBmconvNoFile, anything else that
  // can't be read kBmconvBadSource.
  int ReadInput(const std::string& name, Bytes* data) {
    Error e;
    if (ReadWholeFile(Resolve(name), data, &e)) return kBmconvOk;
    std::error_code ec;
    const bool exists = fs::exists(PathFromUtf8(Resolve(name)), ec);
    *err_ += e.message + "\n";
    return exists ? kBmconvBadSource : kBmconvNoFile;
  }

  int RunCommandFile(const std::string& name) {
    Bytes text;
    Error e;
    std::vector<std::string> args;
    if (ReadWholeFile(Resolve(name), &text, &e, kMaxCommandFileBytes)) args = SplitCommandFile(text);
    else *err_ += e.message + "\n";
    if (args.empty()) {
      if (e.message.empty()) Detail("read", name, "no arguments in the command file");
      *out_ += kBanner;
      *out_ += MessageFor(kBmconvBadCommandFile);
      *out_ += "\n";
      return kBmconvBadCommandFile;
    }
    return Dispatch(args);
  }

  int Dispatch(const std::vector<std::string>& args) {
    // /u and /v count only as the first argument.
    if (IsSwitch(args[0], 'u')) return Decompile({args.begin() + 1, args.end()});
    if (IsSwitch(args[0], 'v')) return Summary({args.begin() + 1, args.end()});
    return Compile(args);
  }

  // ----- compiling ---------------------------------------------------------

  int Compile(const std::vector<std::string>& args) {
    bool compress = true, quiet = false, rom = false;
    std::string header, palette;
    std::size_t i = 0;
    // Leading options, while they are known; an unknown one is the output.
    for (; i < args.size() && IsOption(args[i]); ++i) {
      const std::string& a = args[i];
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(a[1])));
      if (letter == 'h') header = a.substr(2);
      else if (letter == 'p') palette = a.substr(2);
      else if (a.size() != 2) break;
      else if (letter == 'n') compress = false;
      else if (letter == 'q') quiet = true;
      else if (letter == 'r' || letter == 's') rom = true;
      else break;
    }
    output_ = i < args.size() ? args[i] : std::string();
    names_.assign(args.begin() + std::min(i + 1, args.size()), args.end());
    quiet_ = quiet;
    if (rom) {
      Detail("write", output_, "ROM images (/r, /s) are not supported; leave the option out for a file store");
      return FinishCompile(kBmconvUnsupported);
    }

    std::optional<Colour256Map> user_map;
    if (!palette.empty()) {
      int code = LoadPalette(palette, &user_map);
      if (code != kBmconvOk) return FinishCompile(code);
    }
    if (output_.empty() || names_.empty()) {
      Detail("write", output_, "no bitmaps given");
      return FinishCompile(kBmconvMismatch);
    }

    std::vector<MbmBitmap> bitmaps;
    std::vector<std::string> enum_names;
    for (std::string& entry : names_) {
      const std::string arg = entry;
      if (IsOption(arg) && (arg[1] == 'm' || arg[1] == 'M')) {
        entry = arg.substr(2);
        int code = AddMbmSource(entry, &bitmaps, &enum_names);
        if (code != kBmconvOk) return FinishCompile(code);
        continue;
      }
      MbmMode mode = kMbmDefaultMode;
      if (IsOption(arg)) {
        std::string why;
        if (!ParseDepthPrefix(arg, &mode, &entry, &why)) {
          Detail("convert", entry, why);
          return FinishCompile(kBmconvBadMode);
        }
      }
      Bytes data;
      int code = ReadInput(entry, &data);
      if (code != kBmconvOk) return FinishCompile(code);
      SourceBmp bmp;
      std::string why;
      switch (ReadSourceBmp(data, &bmp, &why)) {
        case SourceBmpStatus::kOk: break;
        case SourceBmpStatus::kBadSource:
          Detail("read", entry, why);
          return FinishCompile(kBmconvBadSource);
        case SourceBmpStatus::kUnknownCompression:
          Detail("read", entry, why);
          return FinishCompile(kBmconvUnknownCompression);
      }
      bitmaps.push_back(MakeMbmBitmap(bmp.image, mode, bmp.x_pixels_per_metre,
                                      bmp.y_pixels_per_metre, user_map ? &*user_map : nullptr));
      enum_names.push_back(HeaderName(entry));
    }

    Bytes file;
    std::string why;
    if (!EncodeMbm(bitmaps, compress, &file, &why)) {
      Detail("write", output_, why);
      return FinishCompile(kBmconvBadDestination);
    }
    // Both outputs' folders are checked before either is written, so a bad
    // header path does not leave the .mbm behind.
    for (const std::string* target : {&output_, &header}) {
      if (target->empty()) continue;
      const fs::path parent = PathFromUtf8(Resolve(*target)).parent_path();
      std::error_code ec;
      if (!parent.empty() && !fs::is_directory(parent, ec)) {
        Detail("write", *target, "the folder does not exist");
        return FinishCompile(kBmconvBadDestination);
      }
    }
    // Written whole or not at all, but not flushed to disk: like a
    // compiler's, these files are remade from their sources at will, and Save
    // SIS deletes them a moment later (a flush cost more than the rest of a
    // run's writing).
    Error e;
    if (!WriteFileAtomic(Resolve(output_), file, &e, "write", Durability::kScratch)) {
      *err_ += e.message + "\n";
      return FinishCompile(kBmconvBadDestination);
    }
    if (!header.empty()) {
      const std::string text = HeaderText(header, enum_names);
      if (!WriteFileAtomic(Resolve(header), text.data(), text.size(), &e, "write",
                           Durability::kScratch)) {
        *err_ += e.message + "\n";
        return FinishCompile(kBmconvBadDestination);
      }
    }
    return FinishCompile(kBmconvOk);
  }

  // Every bitmap of an existing file, as stored.
  int AddMbmSource(const std::string& name, std::vector<MbmBitmap>* bitmaps,
                   std::vector<std::string>* enum_names) {
    Bytes data;
    int code = ReadInput(name, &data);
    if (code != kBmconvOk) return code;
    std::vector<MbmBitmap> found;
    std::string why;
    if (!ReadMbm(data, &found, &why, /*pictures=*/false)) {
      Detail("read", name, why);
      return kBmconvBadSource;
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
      bitmaps->push_back(std::move(found[k]));
      enum_names->push_back(HeaderName(name) + std::to_string(k + 1));
    }
    return kBmconvOk;
  }

  // A palette file: the first 256 numbers written 0x00BBGGRR.
  int LoadPalette(const std::string& name, std::optional<Colour256Map>* map) {
    Bytes text;
    Error e;
    if (!ReadWholeFile(Resolve(name), &text, &e, kMaxCommandFileBytes)) {
      *err_ += e.message + "\n";
      return kBmconvBadCommandFile;
    }
    std::array<Colour, 256> palette{};
    std::size_t found = 0;
    for (std::size_t i = 0; i + 1 < text.size() && found < palette.size(); ++i) {
      if (text[i] != '0' || (text[i + 1] != 'x' && text[i + 1] != 'X')) continue;
      std::uint32_t v = 0;
      std::size_t j = i + 2;
      for (; j < text.size() && std::isxdigit(text[j]); ++j) {
        const int c = std::tolower(text[j]);
        v = v << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
      }
      if (j == i + 2) continue;
      palette[found++] = v & kColourMask;
      i = j - 1;
    }
    if (found < palette.size()) {
      Detail("read", name, "a palette needs 256 numbers 0x00BBGGRR, found " + std::to_string(found));
      return kBmconvBadPalette;
    }
    map->emplace(palette);
    return kBmconvOk;
  }

  // The C++ header of /h: one enumerator per bitmap, in file order, named
  // after the output file and the source file.
  std::string HeaderText(const std::string& header, const std::vector<std::string>& names) const {
    const std::string base = HeaderName(output_);
    std::string text = "// " + Utf8FromPath(PathFromUtf8(header).filename()) +
                       "\n// Generated by BitmapCompiler\n//\n\nenum TMbm" + base + "\n\t{\n";
    for (std::size_t k = 0; k < names.size(); ++k)
      text += "\tEMbm" + base + names[k] + (k + 1 < names.size() ? ",\n" : "\n");
    return text + "\t};\n";
  }

  // The SDK tool prints its whole report at the end: the source names as
  // far as they were parsed, then the outcome. Quiet mode prints only
  // failures.
  int FinishCompile(int code) {
    if (quiet_ && code == kBmconvOk) return code;
    std::string text = kBanner;
    text += "Compiling...\nMultiple bitmap store type: File store\nEpoc file: " + output_ + "\n\n";
    for (std::size_t k = 0; k < names_.size(); ++k)
      text += "Bitmap file " + std::to_string(k + 1) + "\t: " + names_[k] + "\n";
    text += MessageFor(code);
    text += "\n";
    *out_ += text;
    return code;
  }

  // ----- decompiling and summary -----------------------------------------

  // The input of /u and /v: its bytes and bitmap offsets, every header
  // checked and every distinct bitmap's data checked to decode, one at a
  // time and without keeping anything, so a damaged file is refused whole
  // and memory stays with the file and what is written from it. A bitmap
  // listed many times is checked once.
  int ReadMbmInput(const std::string& name, Bytes* data, std::vector<std::uint32_t>* offsets) {
    int code = ReadInput(name, data);
    if (code != kBmconvOk) return code;
    std::string why;
    bool ok = ReadMbmTrailer(*data, offsets, &why);
    std::unordered_set<std::uint32_t> checked;
    for (std::size_t k = 0; ok && k < offsets->size(); ++k) {
      MbmBitmap bm;
      ok = ReadMbmHeader(*data, (*offsets)[k], k, &bm, &why);
      if (ok && checked.insert((*offsets)[k]).second)
        ok = CheckMbmBitmap(*data, (*offsets)[k], k, bm, &why);
    }
    if (!ok) {
      Detail("read", name, why);
      return kBmconvBadSource;
    }
    return kBmconvOk;
  }

  int Decompile(const std::vector<std::string>& args) {
    const std::string mbm = args.empty() ? std::string() : args[0];
    std::vector<std::string> targets;
    if (!args.empty()) targets.assign(args.begin() + 1, args.end());
    std::string text = kBanner;
    text += "Decompiling...\nEpoc file: " + mbm + "\n\n";
    for (std::size_t k = 0; k < targets.size(); ++k)
      text += "Bitmap file " + std::to_string(k + 1) + "\t: " + targets[k] + "\n";
    auto finish = [&](int code) {
      *out_ += text + MessageFor(code) + "\n";
      return code;
    };
    Bytes data;
    std::vector<std::uint32_t> offsets;
    int code = ReadMbmInput(mbm, &data, &offsets);
    if (code != kBmconvOk) return finish(code);
    if (targets.empty() || targets.size() > offsets.size()) {
      Detail("decompile", mbm, "it holds " + std::to_string(offsets.size()) + " bitmaps, " +
                                   std::to_string(targets.size()) + " BMP names were given");
      return finish(kBmconvMismatch);
    }
    // One bitmap in memory at a time, and only those asked for.
    for (std::size_t k = 0; k < targets.size(); ++k) {
      MbmBitmap bm;
      std::string why;
      if (!ReadMbmHeader(data, offsets[k], k, &bm, &why) ||
          !DecodeMbmBitmap(data, offsets[k], k, true, &bm, &why)) {
        Detail("read", mbm, why);
        return finish(kBmconvBadSource);
      }
      bm.data = Bytes();
      Error e;
      if (!WriteFileAtomic(Resolve(targets[k]), EncodeDecompiledBmp(bm.image), &e)) {
        *err_ += e.message + "\n";
        return finish(kBmconvBadDestination);
      }
    }
    return finish(kBmconvOk);
  }

  int Summary(const std::vector<std::string>& args) {
    *out_ += kBanner;
    if (args.size() != 1) {
      Detail("summarise", args.empty() ? std::string() : args[0], "/v takes exactly one file");
      *out_ += std::string(MessageFor(kBmconvMismatch)) + "\n";
      return kBmconvMismatch;
    }
    Bytes data;
    std::vector<std::uint32_t> offsets;
    int code = ReadMbmInput(args[0], &data, &offsets);
    if (code != kBmconvOk) {
      *out_ += std::string(MessageFor(code)) + "\n";
      return code;
    }
    // Headers only: no pixel buffer is made.
    std::string text = args[0] + " is a File store containing " + std::to_string(offsets.size()) +
                       " bitmaps\n\n";
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      MbmBitmap bm;
      std::string why;
      ReadMbmHeader(data, offsets[k], k, &bm, &why);  // checked by ReadMbmInput
      text += "Bitmap " + std::to_string(k + 1) + " information:\n";
      text += "Pixel size " + std::to_string(bm.width) + " x " + std::to_string(bm.height) + "\n";
      text += "Twips size " + std::to_string(bm.twips_width) + " x " + std::to_string(bm.twips_height) + "\n";
      text += std::to_string(bm.mode.bits_per_pixel) + " Bpp " + (bm.mode.colour ? "Colour" : "Monochrome") + "\n";
      text += CompressionLine(bm) + "\n\n";
    }
    *out_ += text;
    return kBmconvOk;
  }

  // "<method> compression <compressed / uncompressed data, in whole percent>".
  static std::string CompressionLine(const MbmBitmap& bm) {
    const char* method = nullptr;
    switch (bm.compression) {
      case kMbmByteRle: method = "Bytewise RLE"; break;
      case kMbmTwelveBitRle: method = "12 bit RLE"; break;
      case kMbmSixteenBitRle: method = "16 bit RLE"; break;
      case kMbmTwentyFourBitRle: method = "24 bit RLE"; break;
      default: return "No compression";
    }
    const std::uint64_t packed = bm.bitmap_size - kMbmHeaderSize;
    const std::uint64_t plain =
        MbmStride(bm.mode.bits_per_pixel, bm.width) * static_cast<std::uint64_t>(bm.height);
    return std::string(method) + " compression " + std::to_string(packed * 100 / plain) + "%";
  }

  std::string folder_;
  std::string* out_;
  std::string* err_;
  std::string output_;
  std::vector<std::string> names_;
  bool quiet_ = false;
};

}  // namespace

int RunBmconv(const std::vector<std::string>& args, const std::string& folder, std::string* out,
              std::string* err) {
  try {
    return Bmconv(folder, out, err).Run(args);
  } catch (const std::bad_alloc&) {
    *out += kBanner;
    *out += MessageFor(kBmconvNoMemory);
    *out += "\n";
    return kBmconvNoMemory;
  }
}

}  // namespace sz
