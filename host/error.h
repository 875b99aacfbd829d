// Expected failures travel as values. The core never shows anything; front
// ends print `message` as it stands.
#pragma once

#include <string>
#include <string_view>

namespace sz {

struct Error {
  // Complete and user-facing, in the one shape the project uses:
  // "Couldn't <verb> '<path>': <reason>".
  std::string message;
};

Error MakeError(std::string_view verb, std::string_view path, std::string_view reason);

// Fills *err (when err is not null) and returns false, so a failing branch is
// one line: `return Fail(err, "read", path, "file is truncated");`
bool Fail(Error* err, std::string_view verb, std::string_view path, std::string_view reason);

}  // namespace sz
