#include "os/translate.h"

#include <libintl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "os/process.h"
#include "os/utf8_path.h"

namespace sz {
namespace {

// Whether SetLanguage has bound the catalogues. A text asked for before
// (a static table, an early message) binds them in the desktop's language
// first: unbound, gettext looks in the system's folder, and the Windows
// libintl then keeps finding nothing even after a later binding.
std::atomic<bool> g_bound{false};
std::once_flag g_bind_once;

void BindIfNotYet() {
  if (!g_bound.load(std::memory_order_acquire))
    std::call_once(g_bind_once, [] {
      if (!g_bound.load(std::memory_order_acquire)) SetLanguage("");
    });
}

}  // namespace

const char* Tr(const char* english) {
  // gettext gives the catalogue's header for "".
  if (english == nullptr || *english == '\0') return english;
  BindIfNotYet();
  return dgettext(kTextDomain, english);
}

std::string Tr(const char* english, std::initializer_list<std::string_view> values) {
  return FillIn(Tr(english), values);
}

std::string TrCount(const char* english, const char* english_plural, unsigned long count,
                    std::initializer_list<std::string_view> values) {
  BindIfNotYet();
  return FillIn(dngettext(kTextDomain, english, english_plural, count), values);
}

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
        text[i + 2] == '}') {
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < values.size()) {
        out += values.begin()[n];
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::vector<std::string> CatalogueLanguages(const std::string& program_folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> codes;
  std::error_code ec;
  const fs::path locale = PathFromUtf8(program_folder + "locale");
  for (fs::directory_iterator it(locale, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string code = Utf8FromPath(it->path().filename());
    std::error_code missing;
    if (code != "en" && IsLanguageCode(code) &&
        fs::is_regular_file(it->path() / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo"),
                            missing))
      codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

std::string LanguageInEffect() {
  BindIfNotYet();
  // The catalogue's header, which gettext gives for "": "Language: de\n".
  const std::string header = dgettext(kTextDomain, "");
  const std::string key = "Language: ";
  const std::size_t at = header.find(key);
  if (at == std::string::npos || (at > 0 && header[at - 1] != '\n')) return "en";
  const std::size_t start = at + key.size();
  const std::string code = header.substr(start, header.find('\n', start) - start);
  return IsLanguageCode(code) ? code : "en";
}

bool IsLanguageCode(const std::string& code) {
  auto lower = [&](std::size_t i) { return code[i] >= 'a' && code[i] <= 'z'; };
  auto upper = [&](std::size_t i) { return code[i] >= 'A' && code[i] <= 'Z'; };
  std::size_t n = 0;
  while (n < code.size() && lower(n)) ++n;
  if (n < 2 || n > 3) return false;
  if (n == code.size()) return true;
  return code.size() == n + 3 && code[n] == '_' && upper(n + 1) && upper(n + 2);
}

bool SetLanguage(const std::string& code) {
  const bool valid = code.empty() || IsLanguageCode(code);
  translate_internal::UseLanguage(valid ? code : "en");
  translate_internal::BindCatalogues(ThisProgramFolder() + "locale");
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  // textdomain() also tells gettext that the language may have changed: it
  // drops the translations it looked up before.
  textdomain(kTextDomain);
  g_bound.store(true, std::memory_order_release);
  return valid;
}

}  // namespace sz
