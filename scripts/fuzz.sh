#!/bin/sh
# Builds the libFuzzer targets (tests/fuzz/) with clang in build-fuzz/ and runs
# each in turn for SECONDS, starting from its committed corpus
# (tests/fuzz/corpus/<target>/, crash reproducers included) with its
# dictionary (tests/fuzz/dict/). Prints each target's executions, speed,
# coverage and what it found; fails if any target crashed, leaked, ran out of
# memory or time. On Debian 12 as root it installs what it needs.
#
#   sh scripts/fuzz.sh [SECONDS] [TARGET...]   run (default 60 s; all targets)
#   RUNS=N sh scripts/fuzz.sh SECONDS ...        run each until N executions,
#                                              or SECONDS if that comes first
#   sh scripts/fuzz.sh merge [TARGET...]       minimise what the runs found
#                                              into the committed corpora
#
# New inputs go to build-fuzz/corpus/<target>/, crashes to
# build-fuzz/artifacts/, each run's output to build-fuzz/logs/<target>.log.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)

mode=run
seconds=60
case "$1" in
  merge) mode=merge; shift ;;
  ''|*[!0-9]*) ;;
  *) seconds=$1; shift ;;
esac

if [ "$(id -u)" = 0 ] && command -v dpkg-query >/dev/null; then
  sh scripts/install-deps.sh
  sh scripts/need-packages.sh clang libclang-rt-14-dev ninja-build
fi

targets="$*"
if [ -z "$targets" ]; then
  for f in tests/fuzz/*.cpp; do targets="$targets $(basename "$f" .cpp)"; done
fi

# Optimised as usual, but with the asserts on (the default build type defines
# NDEBUG): an assert a fuzzer trips is a find.
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' build-fuzz/CMakeCache.txt 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSZ_FUZZ=ON -DSZ_BUILD_TESTS=OFF \
    -DSZ_BUILD_GUI=OFF -DSZ_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g"
fi
# shellcheck disable=SC2086
cmake --build build-fuzz -j"$(nproc)" --target $targets

dictionary() {
  case "$1" in
    fuzz_pkg_parser|fuzz_pkg_loader) echo "$root/tests/fuzz/dict/pkg.dict" ;;
    *) [ -f "$root/tests/fuzz/dict/$1.dict" ] && echo "$root/tests/fuzz/dict/$1.dict" ;;
  esac
  return 0
}

# Memory: the readers' own limits must hold inside these. The picture readers
# promise to stay under 256 MB whatever the file: a single allocation over
# that is a find (the process's whole size carries the sanitizers' own).
limits="-rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=25"
limits_of() {
  case "$1" in
    fuzz_pictures) echo "-rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=25" ;;
    # The layout reader holds one small text file.
    fuzz_phone_layout) echo "-rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=5 -max_len=20000" ;;
    *) echo "$limits" ;;
  esac
}
# Fuzzers that make files do it in a RAM-backed folder when there is one.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/corpus build-fuzz/artifacts build-fuzz/logs

if [ "$mode" = merge ]; then
  for t in $targets; do
    seeds=tests/fuzz/corpus/$t
    merged=build-fuzz/merged-$t
    rm -rf "$merged" && mkdir -p "$merged" "$seeds" "build-fuzz/corpus/$t"
    dict=$(dictionary "$t")
    # shellcheck disable=SC2086
    build-fuzz/fuzz/$t -merge=1 $limits ${dict:+-dict=$dict} "$merged" "$seeds" "build-fuzz/corpus/$t" \
      >"build-fuzz/logs/$t-merge.log" 2>&1
    # Crash reproducers (crash-*, oom-*, leak-*, timeout-*) stay as they are.
    find "$seeds" -type f ! -name 'crash-*' ! -name 'oom-*' ! -name 'leak-*' ! -name 'timeout-*' -exec rm -f {} +
    cp "$merged"/* "$seeds"/ 2>/dev/null || true
    echo "$t: $(find "$seeds" -type f | wc -l) seeds, $(du -sk "$seeds" | cut -f1) KB"
  done
  exit 0
fi

failed=""
printf '%-18s %6s %12s %9s %6s %7s %5s  %s\n' target seconds execs execs/s cov features new result
for t in $targets; do
  mkdir -p "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t"
  dict=$(dictionary "$t")
  log=build-fuzz/logs/$t.log
  result=ok
  start=$(date +%s)
  # shellcheck disable=SC2086,SC2046
  build-fuzz/fuzz/$t -max_total_time="$seconds" ${RUNS:+-runs=$RUNS} -print_final_stats=1 $(limits_of "$t") ${dict:+-dict=$dict} \
    -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
    >"$log" 2>&1 || { result="FAILED (see $log)"; failed="$failed $t"; }
  took=$(($(date +%s) - start))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  printf '%-18s %6s %12s %9s %6s %7s %5s  %s\n' "$t" "$took" "${execs:--}" "${speed:--}" \
    "${cov:--}" "${ft:--}" "${added:--}" "$result"
done
if [ -n "$failed" ]; then
  echo "Failed:$failed. Reproduce with build-fuzz/fuzz/<target> <artifact>; once fixed, add the" \
       "artifact to tests/fuzz/corpus/<target>/ so it is tried on every run."
  exit 1
fi
