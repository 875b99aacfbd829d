/*
 * Builds the Error values that failing calls hand back: an errno number is mapped to a code and
 * its system text, then Fail and MakeError turn verb, path and reason into one translated
 * sentence.
 */
#include "os/error.h"

#include <cerrno>
#include <cstring>

#include "os/translate.h"

namespace sz {

Error MakeError(std::string_view verb, std::string_view path, std::string_view reason,
                ErrorCode code) {
  // Translators: {1} is a verb ("read", "save"), {2} a file's or folder's
  // name, {3} the reason.
  const std::string verb_text(verb);
  return Error{code, Tr("Couldn't {1} '{2}': {3}", {Tr(verb_text.c_str()), path, reason})};
}

bool Fail(Error* err, std::string_view verb, std::string_view path, std::string_view reason,
          ErrorCode code) {
  if (err) *err = MakeError(verb, path, reason, code);
  return false;
}

ErrorCode ErrorCodeFromErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT:
    case ENOTDIR:
      return ErrorCode::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorCode::kPermission;
    case ENOSPC:
    // EFBIG counts as lack of space, not as kTooLarge, which here covers ENOMEM and EOVERFLOW.
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return ErrorCode::kNoSpace;
    case ENOMEM:
    case EOVERFLOW:
      return ErrorCode::kTooLarge;
    default:
      return ErrorCode::kOther;
  }
}

bool FailErrno(Error* err, std::string_view verb, std::string_view path, int errno_value) {
  return Fail(err, verb, path, std::strerror(errno_value), ErrorCodeFromErrno(errno_value));
}

}  // namespace sz
