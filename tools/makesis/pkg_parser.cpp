/*
 * Turns a package script into a Package, or into one diagnostic that can be printed with the
 * offending line quoted. Bytes are first decoded to UTF-16, then a lexer cuts that text into
 * tokens on demand and a recursive-descent parser with one token of lookahead appends each
 * statement to the package in script order. Parsing stops at the first fault: the method that
 * meets it fills the shared diagnostic and returns false, and its callers just pass the false on.
 * Positions count lines and UTF-16 units from 1, and the formatter finds the quoted line by the
 * same line-end rules, so it needs the same decoded text.
 */
#include "tools/makesis/pkg_parser.h"

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "tools/makesis/unicode.h"

namespace sz {
namespace {

// The most of a script line a message quotes, in UTF-16 units.
constexpr std::size_t kMaxQuotedUnits = 400;

// Longest string the SDK tool keeps (it cuts longer ones silently; we refuse
// them instead, since a cut path or text is never what the author meant).
constexpr std::size_t kMaxStringLength = 254;
// Checked before an IF is pushed, so 64 open blocks are accepted and the 65th is refused.
constexpr std::size_t kMaxIfNesting = 64;
// Conditions deeper than this are refused; the reader accepts up to 100, and
// the limit keeps every recursion over a condition shallow.
constexpr int kMaxConditionDepth = 64;
// Both bounds are 64-bit so that a token's value is range-checked before it is narrowed to 32
// bits.
constexpr std::int64_t kMaxU32 = 0xFFFFFFFF;
constexpr std::int64_t kMinI32 = std::numeric_limits<std::int32_t>::min();

const char kConditionUsage[] =
    "Conditions are written as:\n"
    "  <condition> AND <condition>, <condition> OR <condition>, NOT <condition>, (<condition>)\n"
    "  <term> = <term> (also <>, >, <, >=, <=)\n"
    "  exists(\"<file>\"), devcap(<number>), appcap(<number>, <number>)\n"
    "where a term is a number, a \"string\", option<N>, Language, RemoteInstall or a\n"
    "device attribute such as Manufacturer, Model or MachineUid.";

// Line ends are plain white space here, so a statement may run over several lines. Only comments
// and quoted strings care where a line ends.
bool IsSpace(char16_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsWordStart(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(char16_t c) { return IsWordStart(c) || IsDigit(c); }
// The caller must have checked the character with IsHexDigit or IsDigit; anything else gives a
// meaningless value.
int HexValue(char16_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Keywords are ASCII; this folds them for comparison.
std::string Upper(std::u16string_view w) {
  // Word tokens hold only ASCII letters, digits and underscores, so narrowing them to char loses
  // nothing.
  std::string s;
  for (char16_t c : w) s.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c));
  return s;
}

bool EndsWithSisExtension(std::u16string_view name) {
  return name.size() >= 4 && Upper(name.substr(name.size() - 4)) == ".SIS";
}

// kPunct covers every character that starts no other token, known to the grammar or not; the
// parser decides whether it fits. kError means the diagnostic is already filled and must not be
// overwritten.
enum class Tok { kEnd, kString, kNumber, kWord, kPunct, kError };

// For a number, `text` also keeps the spelling in the script, sign included, for use in messages.
// `number` is signed 64-bit, so one type can hold both -2147483648 and 0xFFFFFFFF until the range
// for the place is known.
struct Token {
  Tok kind = Tok::kEnd;
  PkgPos pos;
  std::u16string text;  // string contents, word or punctuation
  std::int64_t number = 0;
};

bool IsPunct(const Token& t, std::u16string_view p) { return t.kind == Tok::kPunct && t.text == p; }
// `w` must be given in upper case, since only the token's side is folded.
bool IsWord(const Token& t, std::string_view w) { return t.kind == Tok::kWord && Upper(t.text) == w; }

// Names a token for the "Expected ... read ..." message. Punctuation is shown as it stands, the
// other kinds by their class.
std::string Describe(const Token& t) {
  switch (t.kind) {
    case Tok::kEnd: return "end of file";
    case Tok::kString: return "quoted string";
    case Tok::kNumber: return "number";
    case Tok::kWord: return "alphanumeric";
    default: return ToUtf8(t.text);
  }
}

// Builds a node without operands. Strings pass 0 as `value`, numbers and variables leave `text`
// empty.
PkgExpr Leaf(SisExprType type, std::uint32_t value, std::u16string text = {}) {
  PkgExpr e;
  e.type = type;
  e.value = value;
  e.text = std::move(text);
  return e;
}
// Operands are moved in, never copied: long AND/OR chains stay linear.
PkgExpr Node(SisExprType type, PkgExpr a) {
  PkgExpr e;
  e.type = type;
  e.args.push_back(std::move(a));
  return e;
}
// Operand order is kept: args[0] is the left side and args[1] the right, which matters for
// comparisons such as "<".
PkgExpr Node(SisExprType type, PkgExpr a, PkgExpr b) {
  PkgExpr e = Node(type, std::move(a));
  e.args.push_back(std::move(b));
  return e;
}

// Levels of a condition tree; bounded by kMaxConditionDepth once built.
int Height(const PkgExpr& e) {
  // A leaf counts as 1. Chains lean to the left, so every further AND or OR adds a level: `a AND b
  // AND c` is And(And(a,b),c) with height 3, and 64 single terms joined by AND just reach the
  // limit. The parser measures after each join, so this recursion sees at most one level more than
  // is allowed.
  int h = 0;
  for (const PkgExpr& a : e.args) h = std::max(h, Height(a));
  return h + 1;
}

void SetDiag(PkgDiagnostic* diag, PkgPos pos, std::vector<std::string> errors) {
  diag->pos = pos;
  diag->errors = std::move(errors);
  diag->before.clear();
  diag->after.clear();
}

// Splits the text into tokens on demand. Line ends are CR, LF or CRLF, each
// counting once, so positions are right whatever editor wrote the script.
class Lexer {
 public:
  // Keeps only a view, so the script text must outlive the lexer.
  explicit Lexer(std::u16string_view text) : text_(text) {}

  // The next token; a lexical fault yields kError with *diag filled.
  Token Next(PkgDiagnostic* diag) {
    while (i_ < text_.size() && IsSpace(text_[i_])) Advance();
    Token t;
    t.pos = Pos();
    if (i_ >= text_.size()) {
      t.kind = Tok::kEnd;
      // Blames the end of the last token instead of the end of the text, so trailing blank lines
      // do not move the reported place away from the unfinished statement.
      t.pos = last_end_;
      return t;
    }
    const char16_t c = text_[i_];
    bool ok = true;
    std::uint32_t code = 0;
    // Character codes are tried before punctuation, because "<169>" starts a string while a '<'
    // that opens no complete code has to stay an operator.
    if (c == '"' || CharCodeLength(&code) > 0) {
      ok = ReadString(&t, diag);
    } else if (IsDigit(c) || ((c == '+' || c == '-') && IsDigit(At(1)))) {
      // A sign belongs to the number only when a digit follows it directly. Otherwise '+' and '-'
      // stay punctuation, as needed for "+(" and for the '-' between source and destination.
      const std::size_t start = i_;
      ok = ReadNumber(&t, diag);
      t.text = text_.substr(start, i_ - start);
    } else if (IsWordStart(c)) {
      t.kind = Tok::kWord;
      while (i_ < text_.size() && IsWordChar(text_[i_])) {
        t.text.push_back(text_[i_]);
        Advance();
      }
    } else {
      t.kind = Tok::kPunct;
      const char16_t d = At(1);
      // Takes the longest operator first, or "<=" would be read as '<' and '='. A surrogate pair
      // is also taken whole, so that a message about an unknown character can show all of it.
      const bool two = (c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ||
                       (c >= 0xD800 && c <= 0xDBFF && d >= 0xDC00 && d <= 0xDFFF);
      for (int k = 0; k < (two ? 2 : 1); ++k) {
        t.text.push_back(text_[i_]);
        Advance();
      }
    }
    // The token keeps its start position, but its contents may be incomplete and are not to be
    // used.
    if (!ok) t.kind = Tok::kError;
    last_end_ = Pos();
    return t;
  }

  // Drops everything up to the end of the line: the rest of a comment.
  void SkipLine() {
    while (i_ < text_.size() && text_[i_] != '\r' && text_[i_] != '\n') Advance();
  }

 private:
  PkgPos Pos() const { return {line_, col_}; }
  // Gives 0 past the end, which matches none of the characters looked for, so lookahead needs no
  // bounds checks.
  char16_t At(std::size_t k) const { return i_ + k < text_.size() ? text_[i_ + k] : 0; }

  // The one place where the read position moves, so line and column cannot drift from it. In a
  // CRLF the CR only steps the column and the LF starts the new line; a CR alone starts one
  // itself. The column counts UTF-16 units, which the caret code relies on.
  void Advance() {
    const char16_t c = text_[i_++];
    if (c == '\n' || (c == '\r' && (i_ >= text_.size() || text_[i_] != '\n'))) {
      ++line_;
      col_ = 1;
    } else {
      ++col_;
    }
  }

  bool Reject(PkgDiagnostic* diag, PkgPos pos, std::string msg) {
    SetDiag(diag, pos, {std::move(msg)});
    return false;
  }

  // Decimal, or hexadecimal after a lower-case "0x", with an optional sign.
  bool ReadNumber(Token* t, PkgDiagnostic* diag) {
    t->kind = Tok::kNumber;
    bool negative = false;
    if (text_[i_] == '+' || text_[i_] == '-') {
      negative = text_[i_] == '-';
      Advance();
    }
    // Hexadecimal needs at least one digit after "0x". A bare "0x" is read as the decimal 0, and
    // the 'x' glued to it is then refused below.
    const int base = (At(0) == '0' && At(1) == 'x' && IsHexDigit(At(2))) ? 16 : 10;
    if (base == 16) {
      Advance();
      Advance();
    }
    // Checked before each step, so v never wraps past 2^64 into a small
    // number; the digits are still all read so the fault is the whole number.
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max();
    // The test asks whether v * base + digit would pass the limit without computing it. For
    // 9223372036854775807, v is 922337203685477580 before the last digit and (limit - 7) / 10 is
    // the same, so it fits; with a last digit of 8 the quotient is one less and the overflow is
    // noted.
    std::uint64_t v = 0;
    bool overflow = false;
    while (i_ < text_.size() && (base == 16 ? IsHexDigit(text_[i_]) : IsDigit(text_[i_]))) {
      const auto digit = static_cast<std::uint64_t>(HexValue(text_[i_]));
      if (v > (kLimit - digit) / static_cast<std::uint64_t>(base)) overflow = true;
      if (!overflow) v = v * static_cast<std::uint64_t>(base) + digit;
      Advance();
    }
    // A number that is too large is blamed at its first character, while glued letters are blamed
    // where they begin.
    if (overflow) return Reject(diag, t->pos, "number out of range");
    // "0X10", "12ab": letters glued to a number are not part of anything.
    if (i_ < text_.size() && IsWordChar(text_[i_])) return Reject(diag, Pos(), "unexpected text");
    // v is at most the largest signed 64-bit value, so negating it cannot overflow.
    t->number = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
  }

  // Length of a character code written as <169> or <0xA9> at the current
  // place, 0 if there is none (then '<' is an operator). *code gets its value,
  // held at 0x110000 once it is too large to be a character.
  std::size_t CharCodeLength(std::uint32_t* code) const {
    // Only looks ahead and moves nothing, so the caller can still treat the '<' as an operator. In
    // "<0xA9>" the digits start at offset 3, the '>' is at offset 5, and the length returned is 6.
    if (At(0) != '<' || !IsDigit(At(1))) return 0;
    const int base = (At(1) == '0' && At(2) == 'x') ? 16 : 10;
    std::size_t k = base == 16 ? 3 : 1;
    // Holding v at 0x110000 keeps the next step within 32 bits even for base 16, however many
    // digits follow, and the value stays too large to pass as a character.
    std::uint32_t v = 0;
    const std::size_t first = k;
    for (; base == 16 ? IsHexDigit(At(k)) : IsDigit(At(k)); ++k)
      v = std::min<std::uint32_t>(v * static_cast<std::uint32_t>(base) +
                                        static_cast<std::uint32_t>(HexValue(At(k))),
                                    0x110000);
    // No digits after "0x", or no '>' right after the digits, means this is not a code. So in `1
    // <5` the '<' remains a comparison.
    if (k == first || At(k) != '>') return 0;
    *code = v;
    return k + 1;
  }

  // One string made of quoted parts (no escapes, no line ends inside) and
  // character codes, written back to back: "abc"<169>"def", <169>"Demo",
  // <169>. Two quoted parts in a row stay two strings: only a code joins.
  bool ReadString(Token* t, PkgDiagnostic* diag) {
    t->kind = Tok::kString;
    // With this flag, "a"<169>"b" is read as one string of three characters, while "a""b" gives
    // two tokens. Language blocks depend on the latter, since they list their file names with no
    // comma between them.
    bool quote_may_follow = true;  // at the start and after a code
    for (;;) {
      std::uint32_t v = 0;
      if (quote_may_follow && At(0) == '"') {
        const PkgPos open = Pos();
        Advance();
        // The end of the text is let into the loop on purpose, so that an unclosed string is
        // reported inside it, at its opening quote, instead of ending the loop as if it were
        // closed.
        while (i_ >= text_.size() || text_[i_] != '"') {
          if (i_ >= text_.size() || text_[i_] == '\r' || text_[i_] == '\n')
            return Reject(diag, open, "invalid string");
          t->text.push_back(text_[i_]);
          Advance();
        }
        Advance();
        quote_may_follow = false;
      } else if (const std::size_t length = CharCodeLength(&v)) {
        const PkgPos code_pos = Pos();
        for (std::size_t n = 0; n < length; ++n) Advance();
        // Refuses NUL, the control range 0x80 to 0x9F, lone surrogate values and anything above
        // the last Unicode character.
        if (v == 0 || (v >= 0x80 && v <= 0x9F) || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)
          return Reject(diag, code_pos, "invalid UNICODE character value");
        if (v < 0x10000) {
          t->text.push_back(static_cast<char16_t>(v));
        } else {
          // Splits a character above 0xFFFF into a surrogate pair. For 0x1F600 the offset is
          // 0xF600, whose upper bits give 0xD83D and whose lower ten bits give 0xDE00.
          t->text.push_back(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
          t->text.push_back(static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
        }
        quote_may_follow = true;
      } else {
        break;
      }
    }
    // Measured on the joined string in UTF-16 units, so a character above 0xFFFF counts as two and
    // splitting a text into parts does not get round the limit. An empty string is accepted here.
    if (t->text.size() > kMaxStringLength)
      return Reject(diag, t->pos, "string longer than 254 characters");
    return true;
  }

  std::u16string_view text_;
  std::size_t i_ = 0;
  int line_ = 1, col_ = 1;
  PkgPos last_end_{1, 1};  // where the last token ended: the place to blame at end of file
};

// Recursive descent over the lexer, one method per statement or precedence level. After a false
// return the tokens, the nesting state and the package are left as they were at the fault, so an
// object is good for a single Run.
class Parser {
 public:
  Parser(std::u16string_view text, Package* pkg, PkgDiagnostic* diag)
      : lex_(text), pkg_(pkg), diag_(diag) {}

  // Reads statements until the text ends, then makes the checks that need the whole script.
  bool Run() {
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Tok::kError) return false;
      if (t.kind == Tok::kEnd) break;
      if (IsPunct(t, u";")) {  // a comment runs to the end of its line
        // Drops the ';' itself before skipping. The lexer stands right after it, because no more
        // than one token is read ahead, so nothing of the next line is lost. Comments are
        // recognised only between statements; elsewhere ';' is an unexpected token.
        has_ahead_ = false;
        lex_.SkipLine();
        continue;
      }
      if (!Statement()) return false;
    }
    // With several blocks left open, the innermost one is blamed.
    if (!ifs_.empty()) return Reject(ifs_.back(), "IF without a matching ENDIF");
    if (!header_) return Reject(Peek().pos, "the installation header has not been defined");
    const std::uint16_t type = pkg_->type;
    // These three types have to list their own UID among the requisites. Requisite lines come
    // after the header, so this can only be decided at the end; the header is blamed.
    if (type == kSisTypeConfig || type == kSisTypePatch || type == kSisTypeUpgrade) {
      bool found = false;
      for (const PkgRequisite& r : pkg_->requisites) found = found || r.uid == pkg_->uid;
      if (!found) return Reject(header_pos_, "missing main component dependency");
    }
    return true;
  }

 private:
  // ---- tokens ----------------------------------------------------------
  const Token& Peek() {
    // The reference points at the single lookahead slot and changes with the next token read, so
    // callers that read on take a copy.
    if (!has_ahead_) {
      ahead_ = lex_.Next(diag_);
      has_ahead_ = true;
    }
    return ahead_;
  }
  // An error token is never consumed, so every later read fails too.
  Token Next() {
    Token t = Peek();
    if (t.kind != Tok::kError) has_ahead_ = false;
    return t;
  }
  // Consumes the token only on a match. The comma lists are built on this: the loop goes on after
  // a ',' and leaves any other token for the next rule.
  bool AcceptPunct(std::u16string_view p) {
    if (!IsPunct(Peek(), p)) return false;
    Next();
    return true;
  }

  bool Reject(PkgPos pos, std::string msg) {
    SetDiag(diag_, pos, {std::move(msg)});
    return false;
  }
  // Blames a token, unless the lexer already reported a fault there.
  bool FailAt(const Token& t, std::string msg) {
    if (t.kind == Tok::kError) return false;
    return Reject(t.pos, std::move(msg));
  }
  // Gives two error texts, which the formatter prints as two lines with the same position.
  bool FailExpected(std::string_view what, const Token& got) {
    if (got.kind == Tok::kError) return false;
    SetDiag(diag_, got.pos,
            {"Expected " + std::string(what) + " read " + Describe(got), "unexpected text"});
    return false;
  }
  // The token is consumed even when it does not match. That does no harm because a mismatch ends
  // the parse.
  bool ExpectPunct(std::u16string_view p) {
    Token t = Next();
    return IsPunct(t, p) || FailExpected(ToUtf8(p), t);
  }
  bool ExpectString(Token* t) {
    *t = Next();
    return t->kind == Tok::kString || FailExpected("quoted string", *t);
  }
  // Both bounds are inclusive, and `*v` is written only on success.
  bool ExpectNumber(std::int64_t lo, std::int64_t hi, std::int64_t* v) {
    Token t = Next();
    if (t.kind != Tok::kNumber) return FailExpected("number", t);
    if (t.number < lo || t.number > hi) return FailAt(t, "number out of range");
    *v = t.number;
    return true;
  }
  // T must be able to hold the range asked for, or be an unsigned type meant to wrap: with a lower
  // bound of kMinI32 and a 32-bit T, -1 is stored as 0xFFFFFFFF.
  template <typename T>
  bool ExpectNumberAs(std::int64_t lo, std::int64_t hi, T* out) {
    std::int64_t v = 0;
    if (!ExpectNumber(lo, hi, &v)) return false;
    *out = static_cast<T>(v);
    return true;
  }
  // (0xUID): package and component UIDs.
  bool ExpectUid(std::uint32_t* uid) {
    return ExpectPunct(u"(") && ExpectNumberAs(0, kMaxU32, uid) && ExpectPunct(u")");
  }
  // {"a","b",...} with one text per language.
  bool ExpectTextList(const char* what, std::vector<std::u16string>* out) {
    // The count is compared with the languages known at this moment, which is why the language
    // list must be final before the first text list is read. Even a single text needs its braces.
    // A wrong count is blamed on the opening brace.
    const Token open = Next();
    if (!IsPunct(open, u"{")) return FailExpected("{", open);
    out->clear();
    do {
      Token s;
      if (!ExpectString(&s)) return false;
      out->push_back(std::move(s.text));
    } while (AcceptPunct(u","));
    if (!ExpectPunct(u"}")) return false;
    if (out->size() != pkg_->languages.size())
      return Reject(open.pos, std::string("the number of ") + what +
                                " does not match the number of languages (" +
                                std::to_string(pkg_->languages.size()) + ")");
    return true;
  }

  // ---- statements ------------------------------------------------------
  bool Statement() {
    // A copy, because the statement methods replace the lookahead token while this one is still
    // needed.
    const Token t = Peek();
    if (IsPunct(t, u"&")) return Languages();
    if (IsPunct(t, u"#")) return Header();
    if (IsPunct(t, u"*"))
      return Reject(t.pos, "digital signatures not supported in this version of makesis");
    // Unknown starts are sorted out before the header check, so stray text is reported as such
    // even when no header has been read yet.
    const bool known = t.kind == Tok::kString || IsPunct(t, u"(") || IsPunct(t, u"{") ||
                       IsPunct(t, u"@") || IsPunct(t, u"!") || IsPunct(t, u"+") ||
                       IsWord(t, "IF") || IsWord(t, "ELSEIF") || IsWord(t, "ELSE") ||
                       IsWord(t, "ENDIF");
    if (!known) {
      const char16_t c = t.text.empty() ? u'?' : t.text[0];
      char hex[16];
      std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(c));
      SetDiag(diag_, t.pos, {"unknown line"});
      // Shows only the first character of the token, or both halves of a surrogate pair, with the
      // code of the first unit in hexadecimal. The word `foo` gives "unknown token 'f' (66)".
      diag_->before = "unknown token '" + ToUtf8(t.text.substr(0, t.text.size() > 1 && c >= 0xD800 ? 2 : 1)) +
                      "' (" + hex + ")";
      return false;
    }
    // Everything from here on needs the header: text lists and language blocks are checked against
    // its languages.
    if (!header_) return Reject(t.pos, "the installation header has not been defined");
    if (t.kind == Tok::kString) return FileLine();
    if (IsPunct(t, u"(")) return Requisite();
    if (IsPunct(t, u"{")) return LanguageBlock();
    if (IsPunct(t, u"@")) return Component();
    if (IsPunct(t, u"!")) return OptionsLine();
    if (IsPunct(t, u"+")) return Capabilities();
    return Condition();
  }

  // &EN,FR,... or language numbers.
  bool Languages() {
    const Token amp = Next();
    // Allowed once and only before the header, since the names in the header have already been
    // counted against the list.
    if (header_ || languages_) return Reject(amp.pos, "the languages have already been defined");
    languages_ = true;
    // Removes the default language, which would otherwise stay in front of those listed.
    pkg_->languages.clear();
    do {
      const Token t = Next();
      int code = -1;
      if (t.kind == Tok::kWord) {
        code = LanguageFromCode(ToUtf8(t.text));
      } else if (t.kind == Tok::kNumber) {
        // A number outside 0 to 1000 becomes -1 and so ends in the same message as an unknown
        // code.
        code = (t.number >= 0 && t.number <= 1000) ? static_cast<int>(t.number) : -1;
      } else {
        return FailExpected("alphanumeric", t);
      }
      if (code < 0) {
        SetDiag(diag_, t.pos, {"unknown language specified"});
        diag_->after = "Available languages: " + LanguageCodeList();
        return false;
      }
      // Compares the resolved numbers and not the spelling, so a language given once by code and
      // once by number is also found to be a duplicate.
      if (std::find(pkg_->languages.begin(), pkg_->languages.end(), code) != pkg_->languages.end())
        return Reject(t.pos, "language " + ToUtf8(t.text) + " is listed twice");
      pkg_->languages.push_back(static_cast<std::uint16_t>(code));
    } while (AcceptPunct(u","));
    return true;
  }

  // #{"Name",...},(0xUID),major,minor,build[,TYPE=..|NC|SH|IU...]
  bool Header() {
    const Token hash = Next();
    if (header_) return Reject(hash.pos, "installation header already found");
    if (!languages_) pkg_->languages = {1};  // English unless '&' said otherwise
    // The calls are chained in script order and stop at the first failure, so the diagnostic is
    // about the leftmost fault.
    if (!ExpectTextList("names", &pkg_->names) || !ExpectPunct(u",") || !ExpectUid(&pkg_->uid) ||
        !ExpectPunct(u",") || !ExpectNumberAs(0, 0xFFFF, &pkg_->major) || !ExpectPunct(u",") ||
        !ExpectNumberAs(0, 0xFFFF, &pkg_->minor) || !ExpectPunct(u",") ||
        !ExpectNumberAs(0, kMaxU32, &pkg_->variant))
      return false;
    // Each comma must be followed by an option word. Flags add up over the default options,
    // whereas a repeated TYPE replaces the earlier one.
    while (AcceptPunct(u",")) {
      const Token w = Next();
      if (w.kind != Tok::kWord) return FailExpected("alphanumeric", w);
      const std::string kw = Upper(w.text);
      if (kw == "TYPE") {
        if (!ExpectPunct(u"=")) return false;
        const Token v = Next();
        if (v.kind != Tok::kWord) return FailExpected("alphanumeric", v);
        static const struct { const char* a; const char* b; SisType type; } kTypes[] = {
            {"SA", "SISAPP", kSisTypeApp},       {"SY", "SISSYSTEM", kSisTypeSystem},
            {"SO", "SISOPTION", kSisTypeOption}, {"SC", "SISCONFIG", kSisTypeConfig},
            {"SP", "SISPATCH", kSisTypePatch},   {"SU", "SISUPGRADE", kSisTypeUpgrade},
        };
        const std::string name = Upper(v.text);
        bool found = false;
        for (const auto& k : kTypes) {
          if (name == k.a || name == k.b) pkg_->type = k.type, found = true;
        }
        if (!found) return FailAt(v, "invalid option");
      } else if (kw == "IU" || kw == "IUNICODE") {
        // Always Unicode anyway.
      } else if (kw == "NC" || kw == "NOCOMPRESS") {
        pkg_->options |= kSisOptNoCompress;
      } else if (kw == "SH" || kw == "SHUTDOWNAPPS") {
        pkg_->options |= kSisOptShutdownApps;
      } else {
        return FailAt(w, "invalid option");
      }
    }
    header_ = true;
    header_pos_ = hash.pos;
    return true;
  }

  // (0xUID),major,minor,build,{"Name",...}
  bool Requisite() {
    // Only looks at the parenthesis, since ExpectUid consumes it. Requisites are kept in a list of
    // their own on the package, outside the IF structure of the lines.
    const Token open = Peek();
    if (!ifs_.empty()) return Reject(open.pos, "a dependency cannot be inside an IF block");
    PkgRequisite r;
    if (!ExpectUid(&r.uid) || !ExpectPunct(u",") || !ExpectNumberAs(0, 0xFFFF, &r.major) ||
        !ExpectPunct(u",") || !ExpectNumberAs(0, 0xFFFF, &r.minor) || !ExpectPunct(u",") ||
        !ExpectNumberAs(0, kMaxU32, &r.variant) || !ExpectPunct(u",") ||
        !ExpectTextList("names", &r.names))
      return false;
    pkg_->requisites.push_back(std::move(r));
    return true;
  }

  // The options after a file line's destination:
  //   ,FF|FT|FR|FN|FM [,"mime" (FM)] [,TC|TS|TA|TE (FT) | ,RI|RR|RB (FR)] [,RS|RW (FR, FM)]
  // *text_option tells whether FT was given its button (which empties the
  // destination of a plain file line).
  bool FileOptions(PkgLine* line, bool in_block, bool* text_option) {
    // One flag per group of options, so that each group is used at most once. The type has to come
    // first, because the other groups are checked against it.
    bool typed = false, has_text = false, has_run = false, has_ctrl = false;
    while (AcceptPunct(u",")) {
      const Token t = Next();
      if (t.kind != Tok::kWord) return FailExpected("alphanumeric", t);
      const std::string kw = Upper(t.text);
      struct Kw { const char* a; const char* b; std::uint32_t v; };
      static const Kw kTypes[] = {{"FF", "FILE", kFileStandard}, {"FT", "FILETEXT", kFileText},
                                  {"FR", "FILERUN", kFileRun},   {"FN", "FILENULL", kFileNull},
                                  {"FM", "FILEMIME", kFileMime}};
      static const Kw kText[] = {{"TC", "TEXTCONTINUE", kTextContinue},
                                 {"TS", "TEXTSKIP", kTextSkip},
                                 {"TA", "TEXTABORT", kTextAbort},
                                 {"TE", "TEXTEXIT", kTextExit}};
      static const Kw kRun[] = {{"RI", "RUNINSTALL", kRunInstall},
                                {"RR", "RUNREMOVE", kRunRemove},
                                {"RB", "RUNBOTH", kRunBoth}};
      static const Kw kCtrl[] = {{"RS", "RUNSENDEND", kRunSendEnd},
                                 {"RW", "RUNWAITEND", kRunWaitEnd}};
      // Tries the short and the long spelling of each entry and writes `*v` only when one matches,
      // so a failed search leaves it unset for the next table.
      auto find = [&](const auto& table, std::uint32_t* v) {
        for (const Kw& k : table) {
          if (kw == k.a || kw == k.b) return *v = k.v, true;
        }
        return false;
      };
      std::uint32_t v;
      const SisFileType type = line->file_type;
      if (find(kTypes, &v)) {
        // FN is refused inside a language block, where the files of all languages are expected to
        // be shipped.
        if (typed || has_text || has_run || has_ctrl || (in_block && v == kFileNull))
          return FailAt(t, "invalid option");
        line->file_type = static_cast<SisFileType>(v);
        typed = true;
        // FM must be followed at once by its MIME type. Each unit is stored as one byte, so a
        // character above 0xFF is refused instead of being cut.
        if (v == kFileMime) {
          Token mime;
          if (!ExpectPunct(u",") || !ExpectString(&mime)) return false;
          for (char16_t c : mime.text) {
            if (c > 0xFF) return FailAt(mime, "invalid MIME type");
            line->mime.push_back(static_cast<char>(c));
          }
        }
      } else if (find(kText, &v)) {
        // Without a preceding FT the type is still the standard one, so a button on its own is an
        // invalid option. The button is the whole value of `details`, while the run flags below
        // are combined by OR.
        if (type != kFileText || has_text) return FailAt(t, "invalid option");
        line->details = v;
        has_text = true;
      } else if (find(kRun, &v)) {
        if (type != kFileRun || has_run) return FailAt(t, "invalid option");
        line->details |= v;
        has_run = true;
      } else if (find(kCtrl, &v)) {
        if ((type != kFileRun && type != kFileMime) || has_ctrl) return FailAt(t, "invalid option");
        line->details |= v;
        has_ctrl = true;
      } else {
        return FailAt(t, "invalid option");
      }
    }
    // Checked after all options, since RW may be the last of them. An FR line ending in ",RB" is
    // refused, one ending in ",RB,RW" passes.
    if (line->file_type == kFileRun && (line->details & 3) != kRunInstall &&
        !(line->details & kRunWaitEnd))
      return Reject(line->pos,
                  "RW/RUNWAITEND option required with RR/RUNREMOVE or RB/RUNBOTH options");
    *text_option = has_text;
    return true;
  }

  // "src"-"dest"[,options]
  bool FileLine() {
    PkgLine line;
    Token src, dest;
    if (!ExpectString(&src) || !ExpectPunct(u"-") || !ExpectString(&dest)) return false;
    line.kind = PkgLineKind::kFile;
    line.pos = src.pos;
    line.sources = {src.text};
    line.source_pos = {src.pos};
    bool text_option = false;
    if (!FileOptions(&line, false, &text_option)) return false;
    // The SDK's destination rules: a leading ':' is refused, anything not of
    // the form "X:\..." gets "c:\" in front, and an FT with a button installs
    // nothing, so its destination is dropped.
    std::u16string d = dest.text;
    if (!d.empty() && d[0] == ':') return Reject(dest.pos, "Bad destination path for file.");
    // Only the second and third characters are tested, so any drive character is kept, '!'
    // included. "system\a.txt" becomes "c:\system\a.txt", and an empty destination becomes "c:\".
    if (!(d.size() >= 3 && d[1] == ':' && d[2] == '\\')) d = u"c:\\" + d;
    if (line.file_type == kFileText && text_option) d.clear();
    line.destination = std::move(d);
    // One empty name replaces the source, so `sources` and `source_pos` keep the same length.
    if (line.file_type == kFileNull) line.sources = {u""};  // nothing is shipped
    pkg_->lines.push_back(std::move(line));
    return true;
  }

  // {"src-l1" "src-l2"}-"dest"[,options]   or   {@"a.sis" @"b.sis"},(0xUID)
  bool LanguageBlock() {
    const Token open = Next();
    PkgLine line;
    line.kind = PkgLineKind::kLanguageFile;
    line.pos = open.pos;
    // The first entry decides the form of the whole block. A later entry of the other form ends
    // the loop and then fails at the closing brace.
    const bool components = IsPunct(Peek(), u"@");
    do {
      if (components && !ExpectPunct(u"@")) return false;
      Token s;
      if (!ExpectString(&s)) return false;
      if (components && !EndsWithSisExtension(s.text))
        return FailAt(s, "the component file name must end in .sis");
      line.sources.push_back(s.text);
      line.source_pos.push_back(s.pos);
    } while (components ? IsPunct(Peek(), u"@") : Peek().kind == Tok::kString);
    if (!ExpectPunct(u"}")) return false;
    // The entry at index i belongs to the language at index i, so the counts must agree.
    if (line.sources.size() != pkg_->languages.size())
      return Reject(open.pos, "the number of files does not match the number of languages (" +
                                std::to_string(pkg_->languages.size()) + ")");
    if (components) {
      line.file_type = kFileComponent;
      // For components `details` holds the UID, which LoadPackageFiles compares with the one in
      // the file itself.
      if (!ExpectPunct(u",") || !ExpectUid(&line.details)) return false;
    } else {
      Token dest;
      bool text_option;
      // The button flag is not used here: unlike a plain file line, a block keeps its destination
      // even when FT has a button.
      if (!ExpectPunct(u"-") || !ExpectString(&dest) || !FileOptions(&line, true, &text_option))
        return false;
      line.destination = dest.text;  // language blocks store it as written
    }
    pkg_->lines.push_back(std::move(line));
    return true;
  }

  // @"component.sis",(0xUID)
  bool Component() {
    const Token at = Next();
    Token name;
    PkgLine line;
    if (!ExpectString(&name)) return false;
    if (!EndsWithSisExtension(name.text))
      return FailAt(name, "the component file name must end in .sis");
    // A component has no destination in the script, so that field stays empty.
    line.kind = PkgLineKind::kFile;
    line.pos = at.pos;
    line.file_type = kFileComponent;
    line.sources = {name.text};
    line.source_pos = {name.pos};
    if (!ExpectPunct(u",") || !ExpectUid(&line.details)) return false;
    pkg_->lines.push_back(std::move(line));
    return true;
  }

  // !({"opt1-l1",...},{"opt2-l1",...})
  bool OptionsLine() {
    PkgLine line;
    line.kind = PkgLineKind::kOptions;
    line.pos = Next().pos;
    if (!ExpectPunct(u"(")) return false;
    // The outer index of `options` is the option and the inner one the language. Each list is
    // checked on its own against the number of languages.
    do {
      std::vector<std::u16string> texts;
      if (!ExpectTextList("option texts", &texts)) return false;
      line.options.push_back(std::move(texts));
    } while (AcceptPunct(u","));
    if (!ExpectPunct(u")")) return false;
    pkg_->lines.push_back(std::move(line));
    return true;
  }

  // +(key=value,...)
  bool Capabilities() {
    Next();
    if (!ExpectPunct(u"(")) return false;
    // Keys and values may be written signed or unsigned; both forms end up as the same 32 bits.
    // The pairs go straight into the package and not into its lines.
    do {
      PkgCapability c;
      if (!ExpectNumberAs(kMinI32, kMaxU32, &c.key) || !ExpectPunct(u"=") ||
          !ExpectNumberAs(kMinI32, kMaxU32, &c.value))
        return false;
      pkg_->capabilities.push_back(c);
    } while (AcceptPunct(u","));
    return ExpectPunct(u")");
  }

  // IF expr | ELSEIF expr | ELSE | ENDIF
  bool Condition() {
    // Statement sends only the four block keywords here, so the final branch can only be ENDIF.
    const Token kw = Next();
    const std::string word = Upper(kw.text);
    PkgLine line;
    line.pos = kw.pos;
    if (word == "IF") {
      if (ifs_.size() >= kMaxIfNesting) return Reject(kw.pos, "IF blocks nested too deeply");
      line.kind = PkgLineKind::kIf;
      if (!Expression(&line.condition)) return false;
      // Pushed once the condition has been read. The two stacks grow and shrink together, so the
      // back of each describes the same IF.
      ifs_.push_back(kw.pos);
      else_seen_.push_back(false);
    } else if (word == "ELSEIF") {
      if (ifs_.empty()) return Reject(kw.pos, "ELSEIF without a matching IF");
      if (else_seen_.back()) return Reject(kw.pos, "ELSEIF after ELSE");
      // Continues the open block, so neither stack changes and a single ENDIF closes the whole
      // chain.
      line.kind = PkgLineKind::kElseIf;
      if (!Expression(&line.condition)) return false;
    } else if (word == "ELSE") {
      if (ifs_.empty()) return Reject(kw.pos, "ELSE without a matching IF");
      if (else_seen_.back()) return Reject(kw.pos, "a second ELSE in the same IF");
      line.kind = PkgLineKind::kElse;
      else_seen_.back() = true;
    } else {
      if (ifs_.empty()) return Reject(kw.pos, "ENDIF without a matching IF");
      line.kind = PkgLineKind::kEndIf;
      ifs_.pop_back();
      else_seen_.pop_back();
    }
    pkg_->lines.push_back(std::move(line));
    return true;
  }

  // ---- conditions ------------------------------------------------------
  // OR binds loosest, then AND, then NOT, then the comparisons.
  bool ConditionFail(const Token& t) {
    // Unlike FailExpected, this adds the summary of the condition syntax, for faults where the
    // form itself is wrong.
    if (t.kind == Tok::kError) return false;
    SetDiag(diag_, t.pos, {"incorrect condition format"});
    diag_->after = kConditionUsage;
    return false;
  }
  bool TooDeep(const Token& t) {
    return FailAt(t, "condition nested more than " + std::to_string(kMaxConditionDepth) + " levels deep");
  }
  bool ConditionPunct(std::u16string_view p) {
    const Token t = Next();
    return IsPunct(t, p) || ConditionFail(t);
  }
  // Each level first parses the tighter one and then joins to the left: `a OR b AND c` becomes
  // Or(a, And(b,c)), and `a OR b OR c` becomes Or(Or(a,b),c). The operator token is kept so that a
  // tree that grows too high is blamed on the join that did it.
  bool Expression(PkgExpr* e) {
    if (!AndExpr(e)) return false;
    while (IsWord(Peek(), "OR")) {
      const Token op = Next();
      PkgExpr rhs;
      if (!AndExpr(&rhs)) return false;
      *e = Node(kExprOr, std::move(*e), std::move(rhs));
      if (Height(*e) > kMaxConditionDepth) return TooDeep(op);
    }
    return true;
  }
  bool AndExpr(PkgExpr* e) {
    if (!NotExpr(e)) return false;
    while (IsWord(Peek(), "AND")) {
      const Token op = Next();
      PkgExpr rhs;
      if (!NotExpr(&rhs)) return false;
      *e = Node(kExprAnd, std::move(*e), std::move(rhs));
      if (Height(*e) > kMaxConditionDepth) return TooDeep(op);
    }
    return true;
  }
  // NOT takes in a whole comparison: `NOT a = b` means Not(Equal(a,b)). `depth_` is raised before
  // the recursion, because the height can only be measured afterwards, when the stack has already
  // been used.
  bool NotExpr(PkgExpr* e) {
    if (!IsWord(Peek(), "NOT")) return Comparison(e);
    const Token t = Next();
    if (++depth_ > kMaxConditionDepth) return TooDeep(t);
    PkgExpr arg;
    if (!NotExpr(&arg)) return false;
    // Lowered only on success; a failure ends the parse, so the count no longer matters.
    // Parentheses use the same counter, so mixed nesting shares one limit.
    --depth_;
    *e = Node(kExprNot, std::move(arg));
    return Height(*e) <= kMaxConditionDepth || TooDeep(t);
  }
  // A term alone is a complete condition, as with exists(...). Comparisons do not chain: in `a = b
  // = c` the second '=' is left over and is reported as an unknown line.
  bool Comparison(PkgExpr* e) {
    if (!Term(e)) return false;
    static const struct { const char16_t* op; SisExprType type; } kOps[] = {
        {u"=", kExprEqual}, {u"<>", kExprNotEqual}, {u">", kExprGreater},
        {u"<", kExprLess},  {u">=", kExprGreaterEqual}, {u"<=", kExprLessEqual}};
    for (const auto& op : kOps) {
      if (!IsPunct(Peek(), op.op)) continue;
      const Token t = Next();
      PkgExpr rhs;
      if (!Term(&rhs)) return false;
      *e = Node(op.type, std::move(*e), std::move(rhs));
      return Height(*e) <= kMaxConditionDepth || TooDeep(t);
    }
    return true;
  }
  // Signed and unsigned spellings share one form, so -1 and 0xFFFFFFFF give the same node.
  bool NumberValue(const Token& t, PkgExpr* e) {
    if (t.kind != Tok::kNumber) return ConditionFail(t);
    if (t.number < kMinI32 || t.number > kMaxU32) return FailAt(t, "number out of range");
    *e = Leaf(kExprNumber, static_cast<std::uint32_t>(t.number));
    return true;
  }
  bool NumberTerm(PkgExpr* e) { return NumberValue(Next(), e); }
  bool Term(PkgExpr* e) {
    const Token t = Next();
    // Parentheses start again at the loosest level and add no node of their own. They therefore
    // count in `depth_` but not in the height.
    if (IsPunct(t, u"(")) {
      if (++depth_ > kMaxConditionDepth) return TooDeep(t);
      if (!Expression(e) || !ConditionPunct(u")")) return false;
      --depth_;
      return true;
    }
    if (t.kind == Tok::kString) {
      *e = Leaf(kExprString, 0, t.text);
      return true;
    }
    if (t.kind == Tok::kNumber) return NumberValue(t, e);
    if (t.kind != Tok::kWord) return ConditionFail(t);
    const std::string w = Upper(t.text);
    if (w == "EXISTS") {
      if (!ConditionPunct(u"(")) return false;
      const Token s = Next();
      if (s.kind != Tok::kString) return ConditionFail(s);
      *e = Node(kExprExists, Leaf(kExprString, 0, s.text));
      return ConditionPunct(u")");
    }
    if (w == "DEVCAP" || w == "APPCAP") {
      const bool app = w == "APPCAP";
      PkgExpr a, b;
      // The arguments have to be literal numbers; a variable is refused here as a malformed
      // condition.
      if (!ConditionPunct(u"(") || !NumberTerm(&a)) return false;
      if (app && (!ConditionPunct(u",") || !NumberTerm(&b))) return false;
      *e = app ? Node(kExprAppCap, std::move(a), std::move(b)) : Node(kExprDevCap, std::move(a));
      return ConditionPunct(u")");
    }
    // The name is already in upper case. The size test makes "OPTION" without digits fall through
    // to the table of named variables.
    if (w.size() > 6 && w.compare(0, 6, "OPTION") == 0 &&
        w.find_first_not_of("0123456789", 6) == std::string::npos) {
      std::uint32_t n = 0;
      for (std::size_t i = 6; i < w.size(); ++i) {
        // Tested before each further digit, so n * 10 + 9 is at most 655359 and cannot overflow.
        // "OPTION12" gives 12, which is added to kVarOptionBase.
        if (n > 0xFFFF) return ConditionFail(t);
        n = n * 10 + static_cast<std::uint32_t>(w[i] - '0');
      }
      *e = Leaf(kExprVariable, kVarOptionBase + n);
      return true;
    }
    // A keyword where a term belongs is a malformed condition, not a name.
    for (const char* kw : {"AND", "OR", "NOT", "IF", "ELSEIF", "ELSE", "ENDIF"}) {
      if (w == kw) return ConditionFail(t);
    }
    const std::int64_t var = ConditionVariable(w);
    if (var < 0) return FailAt(t, "unknown variable name");
    *e = Leaf(kExprVariable, static_cast<std::uint32_t>(var));
    return true;
  }

  Lexer lex_;
  Token ahead_;
  // True while `ahead_` holds a token that was read from the lexer but not yet consumed.
  bool has_ahead_ = false;
  // Neither this pointer nor `diag_` is owned; both objects must outlive the parser.
  Package* pkg_;
  PkgDiagnostic* diag_;
  bool header_ = false;
  bool languages_ = false;
  PkgPos header_pos_;
  std::vector<PkgPos> ifs_;       // open IFs, innermost last
  std::vector<bool> else_seen_;   // per open IF
  int depth_ = 0;                 // condition nesting
};

// Position of the UTF-16 unit `index` of `text`, with the same line rules
// as the lexer.
PkgPos PositionOf(std::u16string_view text, std::size_t index) {
  PkgPos p{1, 1};
  for (std::size_t i = 0; i < index && i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

}  // namespace

bool DecodePackageScript(const Bytes& raw, std::u16string* text, PkgDiagnostic* diag) {
  DecodeFailure fail;
  if (DecodeUnicodeText(raw, /*keep_bom=*/false, text, &fail)) return true;
  // The failure is given as a unit index, so it is turned into a line and column by walking the
  // text left in `*text`.
  SetDiag(diag, PositionOf(*text, fail.unit_index), {"cannot convert file to unicode"});
  diag->after = fail.reason + ". Save the script as UTF-8, or as UTF-16 with a byte-order mark.";
  return false;
}

bool ParsePackageScript(std::u16string_view text, Package* out, PkgDiagnostic* diag) {
  *out = Package{};
  // Set before parsing so that the package has a language even if the script fails before its
  // header. On failure `*out` may be partly filled.
  out->languages = {1};
  // Lets callers pass a null `diag` when only the result matters; the parser itself always writes
  // to one.
  PkgDiagnostic scratch;
  return Parser(text, out, diag ? diag : &scratch).Run();
}

namespace {

// Message text as it may be shown on a console: control characters other
// than tab and line feed (a NUL from the script, say) are written \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Without this cast, bytes of 0x80 and above could be negative where char is signed and would
    // be escaped as control characters, breaking up UTF-8 text. An ESC byte is written as \x1B.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\n') || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Prints the optional lead text, one line per error, the quoted script line with its caret, and
// the optional hint. `script` must be the text that was parsed, or the quoted line will not fit
// the position. A line number of 0 means no position: the number, quote and caret are then left
// out.
std::string FormatPkgDiagnostic(std::string_view pkg_name, std::u16string_view script,
                                const PkgDiagnostic& diag) {
  std::string out;
  if (!diag.before.empty()) out.append(Printable(diag.before)).append("\n");
  std::string prefix(Printable(pkg_name));
  if (diag.pos.line > 0) prefix += "(" + std::to_string(diag.pos.line) + ")";
  prefix += " : error: ";
  for (const std::string& e : diag.errors) out.append(prefix).append(Printable(e)).append("\n");
  if (diag.pos.line > 0) {
    // Find the line, then quote it with a caret under the column. Tabs are
    // copied into the caret line so the caret stays aligned.
    std::size_t start = 0;
    // The line count goes up at the last character of a line end, and the loop's own step then
    // moves past it. So the loop stops with `start` on the first character of the wanted line, or
    // at the end of a script that is too short.
    for (int line = 1; line < diag.pos.line && start < script.size(); ++start) {
      const char16_t c = script[start];
      if (c == '\n' || (c == '\r' && (start + 1 >= script.size() || script[start + 1] != '\n')))
        ++line;
    }
    std::size_t end = start;
    while (end < script.size() && script[end] != '\r' && script[end] != '\n') ++end;
    // A long line is quoted around the column only, marked "..." where it
    // was cut, so a message never repeats a megabyte of script.
    std::size_t column = diag.pos.column > 0 ? static_cast<std::size_t>(diag.pos.column) - 1 : 0;
    std::u16string cut_before, cut_after;
    if (end - start > kMaxQuotedUnits) {
      // Puts the column in the middle of the window, but keeps the window inside the line. With
      // 1000 units and column index 700, `from` is the smaller of 500 and 600, so units 500 to 899
      // are quoted. At index 950 it is held at 600, and up to index 200 it is 0.
      const std::size_t from = column > kMaxQuotedUnits / 2 ? std::min(column - kMaxQuotedUnits / 2, end - start - kMaxQuotedUnits) : 0;
      std::size_t first = start + from;
      std::size_t last = first + kMaxQuotedUnits;
      // Never split a surrogate pair.
      if (first > start && script[first] >= 0xDC00 && script[first] <= 0xDFFF) ++first;
      // If the cut falls between the two halves of a pair, the first half is dropped as well.
      if (last < end && script[last] >= 0xDC00 && script[last] <= 0xDFFF) --last;
      if (first > start) cut_before = u"...";
      if (last < end) cut_after = u"...";
      // Moves the column into the shortened line and past the leading dots. In the example above,
      // 700 becomes 700 - 500 + 3 = 203.
      column = column - (first - start) + cut_before.size();
      start = first;
      end = last;
    }
    std::u16string line = cut_before + std::u16string(script.substr(start, end - start)) + cut_after;
    std::string caret;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // Control characters are replaced one for one, so the caret keeps its place.
      if (line[i] < 0x20 && line[i] != '\t') line[i] = '?';
      // The second half of a surrogate pair adds no space, since the pair is shown as one
      // character. A column beyond the line puts the caret right after its end.
      if (i < column && !(line[i] >= 0xDC00 && line[i] <= 0xDFFF))
        caret.push_back(line[i] == '\t' ? '\t' : ' ');
    }
    // A blank line is not quoted, as a caret under nothing would not help the reader.
    if (line.find_first_not_of(u" \t") != std::u16string::npos) {
      out.append(ToUtf8(line)).append("\n").append(caret).append("^\n");
    }
  }
  if (!diag.after.empty()) out.append(diag.after).append("\n");
  return out;
}

}  // namespace sz
