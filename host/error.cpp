/*
 * Joins verb, path and reason into one message; Fail builds it only when the caller passed
 * somewhere to put it.
 */
#include "host/error.h"

namespace sz {

Error MakeError(std::string_view verb, std::string_view path, std::string_view reason) {
  std::string m = "Couldn't ";
  m.append(verb).append(" '").append(path).append("': ").append(reason);
  return Error{std::move(m)};
}

bool Fail(Error* err, std::string_view verb, std::string_view path, std::string_view reason) {
  if (err) *err = MakeError(verb, path, reason);
  return false;
}

}  // namespace sz
