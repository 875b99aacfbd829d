// The program's texts in the user's language, through gettext: glibc's on
// Linux, the static libintl the Windows build carries (scripts/build-windows.sh).
// Catalogues live in the program folder, locale/<code>/LC_MESSAGES/
// skinwright-zorb.mo, made from po/<code>.po at build time. A text with no
// translation, or any text before SetLanguage, comes back in English.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sz {

// Our gettext text domain: the catalogues' file name without ".mo".
inline constexpr const char* kTextDomain = "skinwright-zorb";

// `english` in the chosen language, UTF-8. The result lives as long as the
// program (a catalogue's text, or `english` itself). Only what a person
// reads goes through here: never a text that goes to the phone, a file
// name, or output another program parses. xgettext finds the texts by
// this name (the README's "Languages").
const char* Tr(const char* english);

// Marks a text kept in English in a table or constant, for xgettext, to
// be shown through Tr(text) where a person reads it. Returns it unchanged.
constexpr const char* ToTranslate(const char* english) { return english; }

// The form of `english` (for a count of 1) or `english_plural` that the
// chosen language uses for `count`, with {1}.. filled in as Tr does; the
// count itself is a value like any other: TrCount("{1} picture",
// "{1} pictures", n, {std::to_string(n)}).
std::string TrCount(const char* english, const char* english_plural, unsigned long count,
                    std::initializer_list<std::string_view> values);

// Tr(english) with {1}, {2}, ... {9} replaced by the values in that order, so
// a translation may put them where its language wants them:
// Tr("Importing '{1}' into palette {2}", {path, "3"}).
std::string Tr(const char* english, std::initializer_list<std::string_view> values);

// `text` with each {N} (N from 1 to 9) replaced by values[N - 1]; a {N}
// beyond the values, and any other brace, is kept as it is.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values);

// Chooses the language of Tr: "" for the desktop's (on Linux LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG as gettext reads them; on Windows the
// user's display language unless LANGUAGE is set), else a code as the
// catalogues are named ("en", "de", "ru", "pt_BR"). A code without a
// catalogue means English. False, with English chosen, for text that is
// no language code at all. Call it before the first Tr; later calls work
// too (the tests switch languages).
bool SetLanguage(const std::string& code);

// The codes of the catalogues in `program_folder`'s locale/ (the folder
// ending in a separator), sorted; English, which needs none, not among
// them. Translates nothing: a start looks here before it chooses.
std::vector<std::string> CatalogueLanguages(const std::string& program_folder);

// The code of the language Tr speaks now ("de", "pt_BR"), as its catalogue
// names itself; "en" while no catalogue is in effect. For other libraries'
// translations (Qt's own dialogs) to follow ours.
std::string LanguageInEffect();

// Whether `code` looks like a language code: two or three lower-case
// letters, optionally '_' and two upper-case letters.
bool IsLanguageCode(const std::string& code);

namespace translate_internal {
// The platform's part of SetLanguage. Sets libintl's LANGUAGE (and what
// else the platform needs) for `code`; "" restores the desktop's.
void UseLanguage(const std::string& code);
// Binds kTextDomain to the catalogue folder `folder` (UTF-8).
void BindCatalogues(const std::string& folder);
}  // namespace translate_internal

}  // namespace sz
