/*
 * Turns the layout text into rectangles in one pass over its lines, stopping at the first line
 * that breaks a rule. A name's position in kIndicatorNames picks the slot to fill, and a table of
 * names already seen catches repeats during the pass and gaps after it. Loading from disk only
 * adds the read, so both ways in share the same checks. The caller's layout is written only once
 * everything has passed.
 */
#include "app/phone_layout.h"

#include <charconv>
#include <vector>

#include "os/file_util.h"
#include "os/translate.h"

namespace sz {
namespace {

constexpr int kWidth = 176, kHeight = 220;  // the screen the rectangles lie on

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line as the message quotes it: printable ASCII, the rest as '?', cut
// short so one long line cannot make a huge message.
std::string Quoted(std::string_view line) {
  constexpr std::size_t kMaxQuoted = 60;
  std::string q;
  for (char c : line.substr(0, kMaxQuoted)) q += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (line.size() > kMaxQuoted) q += "...";
  return q;
}

}  // namespace

// Must stay in Indicator order: the parser stores by position here, while PhoneLayout looks up by
// enum value.
const std::array<const char*, kIndicatorCount> kIndicatorNames = {
    "signal-bars", "signal-icon", "battery-bars",  "battery-icon",
    "clock",       "operator",    "left-softkey", "right-softkey"};
const char* const kPhoneLayoutFile = "phone-layout";

bool ParsePhoneLayout(std::string_view text, const std::string& path, PhoneLayout* out,
                      Error* err) {
  if (text.size() > kPhoneLayoutMaxBytes)
    return Fail(err, "read", path, Tr("the file is too large for a phone layout"),
                ErrorCode::kTooLarge);
  // Left in place, the mark would stick to the first word and make its name unknown.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  PhoneLayout layout;
  std::array<bool, kIndicatorCount> seen{};
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' gives npos, where end + 1 would wrap to 0 and the loop would never
    // finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto bad = [&](const std::string& reason) {
      return Fail(err, "read", path,
                  // Translators: a phone layout file's line, quoted, and what is wrong with it.
                  Tr("line {1} '{2}': {3}", {std::to_string(number), Quoted(line), reason}),
                  ErrorCode::kBadData);
    };
    // The words before any comment.
    std::string_view content = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < content.size();) {
      if (IsBlank(content[at])) {
        ++at;
        continue;
      }
      std::size_t stop = at;
      while (stop < content.size() && !IsBlank(content[stop])) ++stop;
      // Checked before the push, so a sixth word is refused even when the name is also wrong.
      if (words.size() == 5) return bad(Tr("more than a name and four numbers"));
      words.push_back(content.substr(at, stop - at));
      at = stop;
    }
    // Blank and comment-only lines still counted in `number`, so messages match the file's own
    // numbering.
    if (words.empty()) continue;
    int index = -1;
    for (int i = 0; i < kIndicatorCount; ++i)
      if (words[0] == kIndicatorNames[i]) index = i;
    if (index < 0) {
      std::string names;
      for (const char* name : kIndicatorNames) names += std::string(names.empty() ? "" : ", ") + name;
      return bad(Tr("unknown name; the names are {1}", {names}));
    }
    if (seen[index]) return bad(Tr("'{1}' is given twice", {words[0]}));
    // Translators: x, y, width and height are the numbers' meanings.
    if (words.size() != 5) return bad(Tr("expected a name and four numbers: x y width height"));
    int v[4];
    for (int i = 0; i < 4; ++i) {
      const std::string_view word = words[i + 1];
      // "12px" parses as 12 but stops at 'p', so the ptr test refuses it. The 9999 limit also
      // keeps the sums below far from overflow.
      const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v[i]);
      if (ec != std::errc() || ptr != word.data() + word.size() || v[i] < 0 || v[i] > 9999)
        return bad(Tr("'{1}' is not a whole number from 0 to 9999", {Quoted(word)}));
    }
    const IndicatorRect r{v[0], v[1], v[2], v[3]};
    // Touching the edge is fine: x 100 with width 76 gives 176 and passes, width 77 does not.
    if (r.x + r.width > kWidth || r.y + r.height > kHeight)
      return bad(Tr("the rectangle reaches outside the 176 x 220 screen"));
    layout.rects[index] = r;
    seen[index] = true;
  }
  for (int i = 0; i < kIndicatorCount; ++i)
    if (!seen[i])
      return Fail(err, "read", path, Tr("'{1}' is not given", {kIndicatorNames[i]}),
                  ErrorCode::kBadData);
  *out = layout;
  return true;
}

bool LoadPhoneLayout(const std::string& path, PhoneLayout* out, Error* err) {
  Bytes bytes;
  if (!ReadWholeFile(path, &bytes, err, kPhoneLayoutMaxBytes)) return false;
  // The view borrows `bytes`, which outlives the call; the layout keeps only numbers.
  return ParsePhoneLayout(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path, out, err);
}

}  // namespace sz
