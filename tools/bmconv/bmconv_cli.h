// The bitmap converter's command line, compatible with the phone SDK's
// bmconv: the same argument forms, the same console text and exit codes, the
// same output bytes.
//
//   bmconv [/n] [/h<header>] [/q] [/p<palette>] <out.mbm> [OPT]<bmp> ...
//   bmconv ... <out.mbm> /m<existing.mbm>     (bitmaps of another file)
//   bmconv /u <in.mbm> <bmp_1> [... <bmp_n>]  (back to 24-bit BMPs)
//   bmconv /v <in.mbm>                        (summary)
//   bmconv <commandfile>                      (the arguments, from a file)
//
// OPT is glued to the file name: /1 /2 /4 /8 (grey), /c4 /c8 /c12 /c16 /c24
// (colour); without it a bitmap is 2-bit grey.
//
// Mended on purpose: the output is written only once every source has been
// read (temporary file, then rename), so a failure leaves no file and an
// existing output untouched; failures never exit with 0.
#pragma once

#include <string>
#include <vector>

namespace sz {

// Exit codes; the SDK tool's internal error numbers, plus one of ours.
enum BmconvExit {
  kBmconvOk = 0,
  kBmconvNoMemory = 1,
  kBmconvUnsupported = 2,  // ours: ROM image output (/r, /s)
  kBmconvNoFile = 3,
  kBmconvBadSource = 4,
  kBmconvBadDestination = 5,
  kBmconvBadCommandFile = 6,
  kBmconvMismatch = 7,
  kBmconvUnknownCompression = 9,
  kBmconvBadMode = 12,
  kBmconvBadPalette = 13,
};

// Runs one command line (`args` without the program name). Relative file
// names are taken from `folder` (empty: the current folder); absolute ones as
// they stand. An argument starting with "/" that names an existing file, or
// a file in an existing folder other than the root, is a file name, not an
// option. The SDK tool's console text is appended to *out; the detailed
// reason for a failure ("Couldn't read 'a.bmp': ...") to *err.
int RunBmconv(const std::vector<std::string>& args, const std::string& folder, std::string* out,
              std::string* err);

}  // namespace sz
