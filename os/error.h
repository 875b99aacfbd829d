// Expected failures travel as values. The core never shows anything; front
// ends print `message` as it stands and decide what to do on `code`, never
// on the message's words.
#pragma once

#include <string>
#include <string_view>

namespace sz {

// What kind of failure it was, as far as a caller needs to tell them apart.
enum class ErrorCode {
  kOther,       // nothing more specific applies
  kNotFound,    // a file, folder or program that is not there
  kPermission,  // not allowed: access denied, read-only, not executable
  kNoSpace,     // the disk, a quota or a file-size limit is full
  kBadData,     // content that is damaged, truncated or not understood
  kTooLarge,    // more than the program is willing to hold
  kChanged,     // a file that changed after it was opened
  kBusy,        // held by another run (a lock taken elsewhere)
};

struct Error {
  ErrorCode code = ErrorCode::kOther;
  // Complete and user-facing, in the one shape the project uses:
  // "Couldn't <verb> '<path>': <reason>".
  std::string message;
};

Error MakeError(std::string_view verb, std::string_view path, std::string_view reason,
                ErrorCode code = ErrorCode::kOther);

// Fills *err (when err is not null) and returns false, so a failing branch is
// one line: `return Fail(err, "read", path, Tr("file is truncated"));`
bool Fail(Error* err, std::string_view verb, std::string_view path, std::string_view reason,
          ErrorCode code = ErrorCode::kOther);

// Marks a verb passed on to MakeError or Fail through a parameter, for
// xgettext (`lock.TryAcquire(folder, name, ErrorVerb("lock"), &err)`):
// MakeError translates it. Returns it unchanged.
constexpr const char* ErrorVerb(const char* english) { return english; }

// The code for a C library or POSIX error number.
ErrorCode ErrorCodeFromErrno(int errno_value);

// Fail() with the error number's own text as the reason and its code.
bool FailErrno(Error* err, std::string_view verb, std::string_view path, int errno_value);

}  // namespace sz
