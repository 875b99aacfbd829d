// Lays a parsed and loaded package out as an EPOC Release 6 installation
// file, the way the SDK's makesis 2.0 does, in memory.
#pragma once

#include <cstdint>
#include <string>

#include "os/file_util.h"
#include "tools/makesis/package.h"

namespace sz {

// Builds the whole file. Every file line needs its `data` (one blob per
// source; FN lines need none) and `stored_source`. Fails only when the
// package cannot be represented (counts over 65535, more than 4 GiB) or zlib
// fails; `reason` then says which.
bool EncodeSis(const Package& pkg, Bytes* out, std::string* reason);

// Space the package may take once installed (header 0x50): the uncompressed
// size of every shipped file but FT, FN and FM ones, the declared space of
// embedded SIS files, and only the largest branch of each IF block.
std::uint64_t MaxInstalledSpace(const Package& pkg);

// The header's install drive: the first character of the first non-empty
// destination in stored (reverse) order, '!' when the destinations disagree,
// 0 when there are none.
char16_t InstallDrive(const Package& pkg);

}  // namespace sz
