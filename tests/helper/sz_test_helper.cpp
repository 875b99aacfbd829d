// A tiny program the spawner tests run in place of the real tools. Usage:
//   sz_test_helper args ARG...      prints each argument as [ARG], one a line
//   sz_test_helper cwd              prints its current folder
//   sz_test_helper env NAME         prints the variable's value, or (unset)
//   sz_test_helper exit N           ends with exit code N
//   sz_test_helper stderr TEXT      prints TEXT on standard error
//   sz_test_helper say TEXT         prints TEXT on standard output and on
//                                   standard error; exit code 3 when either
//                                   could not be written
//   sz_test_helper write NAME TEXT  writes TEXT into NAME in its current folder
//   sz_test_helper stdin            prints how many bytes standard input held
//   sz_test_helper sleep MS [NAME]  waits MS milliseconds, then writes NAME
//                                   (when given) in its current folder
//   sz_test_helper announce NAME MS writes its process id into NAME in its
//                                   current folder (whole, by renaming),
//                                   then waits MS milliseconds
//   sz_test_helper tree ARG...      runs itself with ARG... through the
//                                   system's shell, and ends as that run did
// Anything else ends with exit code 99.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // Lines end in a bare "\n" as on POSIX, so the tests expect the same bytes.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
#endif
  if (argc < 2) return 99;
  const std::string mode = argv[1];
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::cout << '[' << argv[i] << "]\n";
    return 0;
  }
  if (mode == "cwd") {
    std::cout << std::filesystem::current_path().string() << '\n';
    return 0;
  }
  if (mode == "env" && argc == 3) {
    const char* value = std::getenv(argv[2]);
    std::cout << (value ? value : "(unset)") << '\n';
    return 0;
  }
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  if (mode == "stderr" && argc == 3) {
    std::cerr << argv[2] << '\n';
    return 0;
  }
  if (mode == "say" && argc == 3) {
    // A stream that is closed or not there fails here, at the latest at the
    // flush.
    const bool out = std::fprintf(stdout, "%s\n", argv[2]) >= 0 && std::fflush(stdout) == 0;
    const bool err = std::fprintf(stderr, "%s\n", argv[2]) >= 0 && std::fflush(stderr) == 0;
    return out && err ? 0 : 3;
  }
  if (mode == "announce" && argc == 4) {
    const std::string name = argv[2], partial = name + ".partial";
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) return 1;
    const bool written = std::fprintf(f, "%ld", static_cast<long>(getpid())) > 0;
    if (std::fclose(f) != 0 || !written || std::rename(partial.c_str(), name.c_str()) != 0) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    return 0;
  }
  if (mode == "write" && argc == 4) {
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 1;
    std::fputs(argv[3], f);
    return std::fclose(f) == 0 ? 0 : 1;
  }
  if (mode == "stdin") {
    std::size_t n = 0;
    while (std::getchar() != EOF) ++n;
    std::cout << n << '\n';
    return 0;
  }
  if (mode == "sleep" && (argc == 3 || argc == 4)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    if (argc == 4) {
      std::FILE* f = std::fopen(argv[3], "wb");
      if (!f) return 1;
      std::fclose(f);
    }
    return 0;
  }
  if (mode == "tree" && argc >= 3) {
    std::string command = std::string("\"") + argv[0] + "\"";
    for (int i = 2; i < argc; ++i) command += std::string(" ") + argv[i];
    return std::system(command.c_str()) == 0 ? 0 : 1;
  }
  return 99;
}
