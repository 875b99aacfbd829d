#include "tools/makesis/pkg_loader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "os/le.h"
#include "os/utf8_path.h"
#include "tools/makesis/unicode.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Walks `rel` element by element from `dir`, taking the exact name when it
// exists and otherwise the first (in name order) entry equal to it ignoring case.
bool ResolveIgnoringCase(const fs::path& dir, const fs::path& rel, fs::path* out) {
  std::error_code ec;
  fs::path cur = dir;
  for (const fs::path& element : rel) {
    if (element.empty() || element == ".") continue;
    const fs::path exact = cur / element;
    if (element == ".." || fs::exists(exact, ec)) {
      cur = exact;
      continue;
    }
    const std::string want = Utf8FromPath(element);
    std::vector<std::string> matches;
    fs::directory_iterator it(cur.empty() ? fs::path(".") : cur, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = Utf8FromPath(it->path().filename());
      if (EqualsIgnoringAsciiCase(name, want)) matches.push_back(name);
    }
    if (matches.empty()) return false;
    std::sort(matches.begin(), matches.end());
    cur /= PathFromUtf8(matches.front());
  }
  // A folder is not a file; anything else that is there (a device, a FIFO)
  // is found, and reading it says what it is.
  if (!fs::exists(cur, ec) || fs::is_directory(cur, ec)) return false;
  *out = cur;
  return true;
}

void SetDiag(PkgDiagnostic* diag, PkgPos pos, std::vector<std::string> errors,
             std::string after = {}) {
  diag->pos = pos;
  diag->errors = std::move(errors);
  diag->before.clear();
  diag->after = std::move(after);
}

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// An embedded SIS: checks it is one, with the UID its line gives, and notes
// the space it declares (EPOC Release 5 headers end before that field).
bool CheckComponent(const Bytes& sis, std::uint32_t uid, std::uint32_t* space, std::string* why) {
  LeReader r(sis.data(), sis.size());
  const std::uint32_t uid1 = r.U32(), uid2 = r.U32(), uid3 = r.U32();
  if (!r.ok() || uid3 != kSisUid3 || (uid2 != kSisUid2Er6 && uid2 != kSisUid2Er5)) {
    *why = "the component is not a SIS file";
    return false;
  }
  if (uid1 != uid) {
    *why = "the component's UID is " + Hex(uid1) + ", not " + Hex(uid);
    return false;
  }
  *space = 0;
  if (uid2 == kSisUid2Er6 && sis.size() >= kSisHeaderSize) {
    r.Seek(kSisMaxSpaceOffset);
    *space = r.U32();
  }
  return true;
}

}  // namespace

bool FindSourceFile(const std::string& dir, std::u16string_view name, std::string* found) {
  std::string rel = ToUtf8(name);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  if (rel.empty()) return false;
  const fs::path p = PathFromUtf8(rel);
  fs::path hit;
  const bool ok = p.is_absolute() ? ResolveIgnoringCase(p.root_path(), p.relative_path(), &hit)
                                  : ResolveIgnoringCase(PathFromUtf8(dir), p, &hit);
  if (ok) *found = Utf8FromPath(hit);
  return ok;
}

bool LoadPackageFiles(Package* pkg, const LoadOptions& opts, PkgDiagnostic* diag) {
  // Counted before anything is read: a script naming a file thousands of
  // times would otherwise hold each copy in memory before it failed.
  std::size_t sources = 0;
  for (const PkgLine& line : pkg->lines) {
    if (line.kind != PkgLineKind::kFile && line.kind != PkgLineKind::kLanguageFile) continue;
    sources += line.sources.size();
    if (sources > kMaxPackageSources) {
      SetDiag(diag, line.pos,
              {"more than " + std::to_string(kMaxPackageSources) + " files in one package"});
      return false;
    }
  }
  // What the files may hold together; the installation file's offsets are
  // 32-bit, and a phone package is a few megabytes.
  std::uint64_t budget = kMaxPackageDataBytes;
  for (PkgLine& line : pkg->lines) {
    if (line.kind != PkgLineKind::kFile && line.kind != PkgLineKind::kLanguageFile) continue;
    line.data.clear();
    line.component_space.clear();
    if (line.file_type == kFileNull) {
      line.stored_source.clear();
      continue;
    }
    for (std::size_t i = 0; i < line.sources.size(); ++i) {
      const std::u16string& name = line.sources[i];
      const PkgPos pos = i < line.source_pos.size() ? line.source_pos[i] : line.pos;
      std::string path;
      if (!FindSourceFile(opts.script_dir, name, &path) &&
          (opts.search_dir.empty() || !FindSourceFile(opts.search_dir, name, &path))) {
        SetDiag(diag, pos, {"file not found"});
        return false;
      }
      Bytes raw;
      Error err;
      if (!ReadWholeFile(path, &raw, &err, budget)) {
        SetDiag(diag, pos, {err.message});
        return false;
      }
      budget -= raw.size();
      Bytes data;
      if (line.file_type == kFileText) {
        DecodeFailure fail;
        if (!ConvertTextToUtf16Le(raw, &data, &fail)) {
          SetDiag(diag, pos, {ToUtf8(name), "cannot convert file to unicode"},
                  fail.reason + ". Save the text as UTF-8, or as UTF-16 with a byte-order mark.");
          return false;
        }
      } else if (line.file_type == kFileComponent) {
        std::uint32_t space;
        std::string why;
        if (!CheckComponent(raw, line.details, &space, &why)) {
          SetDiag(diag, pos, {why});
          return false;
        }
        line.component_space.push_back(space);
        data = std::move(raw);
      } else {
        data = std::move(raw);
      }
      if (opts.log)
        *opts.log << "  " << ToUtf8(name) << " (" << path << "): " << data.size() << " bytes\n";
      line.data.push_back(std::move(data));
    }
    // A language block stores a single source name: its last language's.
    line.stored_source = line.sources.empty() ? std::u16string() : line.sources.back();
  }
  return true;
}

}  // namespace sz
