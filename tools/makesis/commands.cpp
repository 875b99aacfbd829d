/*
 * Turns two argument lists into complete tool runs, one that builds an installation file and one
 * that lists, checks and unpacks it. The build runs strictly forward: arguments, script bytes,
 * decoded text, parsed package, loaded files, encoded bytes, then the write, so a fault at an
 * earlier stage returns before the output path is touched. The dump reads the whole file,
 * validates its layout and data, prints the listing, extracts if asked and reports checksum
 * results last. Both send errors as well as normal text to the caller's stream and share no
 * mutable state.
 */
#include "tools/makesis/commands.h"

#include <filesystem>

#include "os/file_util.h"
#include "os/utf8_path.h"
#include "tools/makesis/pkg_loader.h"
#include "tools/makesis/pkg_parser.h"
#include "tools/makesis/sis_reader.h"
#include "tools/makesis/sis_writer.h"
#include "tools/makesis/unicode.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

const char kMakesisBanner[] =
    "makesis: builds installation files (.sis) for Series 60 phones (EPOC Release 6),\n"
    "compatible with the SDK's makesis 2.0\n";
// A package script is a few lines of text; anything much larger is not
// one, and is refused before it is read.
constexpr std::uint64_t kMaxPackageScriptBytes = std::uint64_t{4} << 20;

const char kMakesisUsage[] =
    "Usage: makesis [-h] [-v] [-d directory] file.pkg [output.sis]\n"
    "  -h            show this help\n"
    "  -v            list every file as it is read\n"
    "  -d directory  look in this folder too for the files the script names\n"
    "Without an output name the file is written beside the script as <name>.sis.\n";
const char kDumpsisUsage[] =
    "Usage: dumpsis [-x directory] file.sis\n"
    "Lists a SIS file and checks its CRC and UID checksum; -x also extracts every file.\n";

// Only `s` is folded to lower case, so `suffix` must already be lower case: "GAME.PKG" matches
// ".pkg", but nothing would match ".PKG".
bool EndsWithIgnoringCase(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = s[s.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

// The error pointer also picks the exit code: null means help was asked for and gives 0, while a
// message is printed between banner and usage and gives 1.
int Usage(std::ostream& out, const char* error) {
  out << kMakesisBanner;
  if (error) out << "error: " << error << "\n";
  out << kMakesisUsage;
  return error ? 1 : 0;
}

}  // namespace

int RunMakesis(const std::vector<std::string>& args, std::ostream& out) {
  bool verbose = false;
  std::string search_dir;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument or a lone "-" counts as a file name, and options may stand before, between
    // or after the names.
    if (a.size() < 2 || a[0] != '-') {
      files.push_back(a);
      continue;
    }
    // Setting bit 0x20 turns 'V' (0x56) into 'v' (0x76); '?' (0x3F) already has that bit and stays
    // as it is.
    const char opt = static_cast<char>(a[1] | 0x20);  // options ignore case
    if (a.size() == 2 && (opt == 'h' || a[1] == '?')) return Usage(out, nullptr);
    if (a.size() == 2 && opt == 'v') {
      verbose = true;
    } else if (opt == 'd') {
      // Both "-dinc" and "-d inc" give "inc". The separate form takes the next argument whatever
      // it looks like, even one starting with '-', and a repeated -d replaces the earlier folder.
      if (a.size() > 2) {
        search_dir = a.substr(2);
      } else if (i + 1 < args.size()) {
        search_dir = args[++i];
      } else {
        return Usage(out, "-d needs a directory");
      }
    } else if (a.size() == 2 && (opt == 's' || opt == 'p')) {
      // The joined string is a temporary that lives until the end of the full expression, so the
      // pointer stays valid throughout the Usage call.
      return Usage(out, ("option " + a + " is not supported (stub files and signing are not made)").c_str());
    } else {
      return Usage(out, ("unknown option " + a).c_str());
    }
  }
  if (files.empty() || files.size() > 2) return Usage(out, "wrong number of arguments");
  const std::string& pkg_path = files[0];
  // Passing this test also guarantees at least four characters, which the name derivation below
  // relies on when it cuts the extension off.
  if (!EndsWithIgnoringCase(pkg_path, ".pkg")) return Usage(out, "invalid source file");
  std::string sis_path;
  if (files.size() == 2) {
    sis_path = files[1];
    if (!EndsWithIgnoringCase(sis_path, ".sis")) return Usage(out, "invalid destination file");
  } else {
    // "demo/Hello.PKG" has 14 characters; the first 10 are kept, giving "demo/Hello.sis" in the
    // script's own folder.
    sis_path = pkg_path.substr(0, pkg_path.size() - 4) + ".sis";
  }

  out << "Processing " << pkg_path << "...\n";
  Bytes raw;
  Error err;
  if (!ReadWholeFile(pkg_path, &raw, &err, kMaxPackageScriptBytes)) {
    out << "error: " << err.message << "\n";
    return 1;
  }
  std::u16string text;
  Package pkg;
  PkgDiagnostic diag;
  LoadOptions load;
  // A bare "hello.pkg" has an empty parent path, which the file search treats as the current
  // folder.
  load.script_dir = Utf8FromPath(PathFromUtf8(pkg_path).parent_path());
  load.search_dir = search_dir;
  if (verbose) load.log = &out;
  // The short-circuit order matters: parsing needs the decoded text and loading needs the parsed
  // lines. Whichever stage fails first fills `diag`, and `text` is kept alive so the message can
  // quote the script.
  if (!DecodePackageScript(raw, &text, &diag) || !ParsePackageScript(text, &pkg, &diag) ||
      !LoadPackageFiles(&pkg, load, &diag)) {
    out << FormatPkgDiagnostic(pkg_path, text, diag);
    return 1;
  }
  Bytes sis;
  std::string reason;
  if (!EncodeSis(pkg, &sis, &reason)) {
    out << "error: " << MakeError("build", sis_path, reason).message << "\n";
    return 1;
  }
  // A read-only output is left alone, as the SDK tool's plain overwrite
  // would have to: renaming a new file over it would succeed on POSIX
  // regardless.
  if (IsReadOnlyFile(sis_path)) {
    out << "error: " << MakeError("write", sis_path, "the file is read-only").message << "\n";
    return 1;
  }
  // Temporary file + rename: a failed write leaves an existing file as it was.
  if (!WriteFileAtomic(sis_path, sis, &err)) {
    out << "error: " << err.message << "\n";
    return 1;
  }
  if (verbose) out << "  " << sis.size() << " bytes\n";
  out << "Created " << sis_path << "\n";
  return 0;
}

int RunDumpsis(const std::vector<std::string>& args, std::ostream& out) {
  std::string extract_dir, file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A trailing -x with no folder after it fails this test and falls to the next branch, which
    // prints the usage and returns 1. So does a second file name.
    if ((args[i] == "-x" || args[i] == "-X") && i + 1 < args.size()) {
      extract_dir = args[++i];
    } else if (args[i] == "-h" || args[i] == "-?" || !file.empty() || args[i].empty() ||
               args[i][0] == '-') {
      out << kDumpsisUsage;
      return args[i] == "-h" || args[i] == "-?" ? 0 : 1;
    } else {
      file = args[i];
    }
  }
  if (file.empty()) {
    out << kDumpsisUsage;
    return 1;
  }
  Bytes bytes;
  Error err;
  if (!ReadWholeFile(file, &bytes, &err)) {
    out << "error: " << err.message << "\n";
    return 1;
  }
  // The layout, then each stored block checked on its own: memory follows
  // the listing and the largest file extracted, not the sizes the file
  // claims.
  SisContents sis;
  std::string reason;
  // The layout must be read first because the data check works from the `sis` it fills in. Failure
  // here stops before anything is listed or extracted.
  if (!ReadSisLayout(bytes, &sis, &reason) || !CheckSisData(bytes, sis, &reason)) {
    out << "error: " << MakeError("read", file, reason).message << "\n";
    return 1;
  }
  out << file << ": " << bytes.size() << " bytes\n" << FormatSisListing(sis);
  if (!extract_dir.empty()) {
    std::error_code ec;
    fs::create_directories(PathFromUtf8(extract_dir), ec);
    for (std::size_t i = 0; i < sis.records.size(); ++i) {
      for (std::size_t k = 0; k < sis.records[i].blobs.size(); ++k) {
        // Such a record has no file contents to ship, so no file is made for it.
        if (sis.records[i].file_type == kFileNull) continue;
        const std::string path =
            Utf8FromPath(PathFromUtf8(extract_dir) / PathFromUtf8(ExtractName(sis, i, k)));
        Bytes data;
        // `data` is scoped to one pass of the loop, so each extracted file's bytes are released
        // before the next is read.
        if (!ReadSisBlob(bytes, sis, sis.records[i].blobs[k], kSisNoLimit, &data, &reason)) {
          out << "error: " << MakeError("read", file, reason).message << "\n";
          return 1;
        }
        // The folder is the user's, the names come from the package: a link
        // standing under one is replaced, never written through.
        if (!WriteFileAtomic(path, data, &err, "write", Durability::kFlushed,
                             NameOwner::kProgram)) {
          out << "error: " << err.message << "\n";
          return 1;
        }
        out << "Extracted " << path << "\n";
      }
    }
  }
  // Tested last, so a file with a wrong checksum is still listed and extracted but the exit code
  // is 1. When both checks fail, only the CRC is named.
  if (!sis.crc_ok || !sis.uid_checksum_ok) {
    out << "error: the file is damaged: its " << (sis.crc_ok ? "UID checksum" : "CRC")
        << " does not match its contents\n";
    return 1;
  }
  return 0;
}

}  // namespace sz
