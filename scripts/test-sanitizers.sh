#!/bin/sh
# Builds everything with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs every test there; any
# report fails the run. On Debian 12 as root it installs what it needs.
# Usage: sh scripts/test-sanitizers.sh
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
# clang's sanitizer (and libFuzzer) runtimes come in libclang-rt-14-dev.
sh scripts/need-packages.sh clang libclang-rt-14-dev ninja-build

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The converters are linked statically by default; sanitizer runtimes can't be.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DSZ_STATIC_TOOLS=OFF -DSZ_BUILD_BENCH=OFF
cmake --build build-asan -j"$(nproc)"

# Every program a test starts (bmconv, makesis, the CLI) inherits these.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
cd build-asan && ctest --output-on-failure -j"$(nproc)" --timeout 600
