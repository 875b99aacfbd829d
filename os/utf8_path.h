// Paths are UTF-8 text everywhere in the program. The standard library reads
// a narrow string as the system's code page on Windows, so every path handed
// to <filesystem>, <cstdio> or a stream goes through these, and so do the
// command-line arguments on their way in: then names in any script work the
// same on every platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sz {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// std::fopen for a UTF-8 path. Opening for reading only never waits for a
// writer (a FIFO) or a device; ask RegularFileSize before reading.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The size of the regular file open as `file`; false for anything else (a
// FIFO, a device, a socket, a folder), whose reads may block or never end.
bool RegularFileSize(std::FILE* file, std::uint64_t* size);

// Whether the platform takes `path` as a device whatever folder it names:
// on Windows CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$ and CONOUT$, with
// or without an extension; never on POSIX, where devices live in /dev and
// are told apart once open.
bool NamesDevice(std::string_view path);

// The program's arguments after its own name, as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace sz
