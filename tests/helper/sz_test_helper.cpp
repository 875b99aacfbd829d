// A tiny program the spawner tests run in place of the real tools. Usage:
//   sz_test_helper args ARG...      prints each argument as [ARG], one a line
//   sz_test_helper cwd              prints its current folder
//   sz_test_helper env NAME         prints the variable's value, or (unset)
//   sz_test_helper exit N           ends with exit code N
//   sz_test_helper stderr TEXT      prints TEXT on standard error
//   sz_test_helper write NAME TEXT  writes TEXT into NAME in its current folder
//   sz_test_helper stdin            prints how many bytes standard input held
// Anything else ends with exit code 99.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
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
  return 99;
}
