// Keeping an earlier file safe while something that may spoil it runs (a
// converter writing its output under the same name), with the way back.
//
// The file is renamed, never copied, to a fresh name beside it that is
// created exclusively first: the file's name, ".earlier" and six letters or
// digits. A run stopped in between leaves it there, whole, under that name;
// IsSetAsideName finds it, so the next run (or the user, by renaming it) can
// put it back.
#pragma once

#include <string>

#include "os/error.h"

namespace sz {

// Renames the file at `path` aside; *aside gets the new name. Nothing at
// `path` is no failure: *aside is then empty. Errors name `path`, with
// `verb`.
bool SetFileAside(const std::string& path, std::string* aside, const char* verb, Error* err);

// Renames `aside` back to `path`, replacing whatever stands there now.
bool PutFileBack(const std::string& aside, const std::string& path, const char* verb, Error* err);

// Whether `file_name` is a name SetFileAside gives a file named
// `target_name` (both bare names in one folder).
bool IsSetAsideName(const std::string& file_name, const std::string& target_name);

}  // namespace sz
