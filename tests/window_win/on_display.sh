#!/bin/sh
# The Win32 window's own tests (window_win_tests.exe, tests/window_win/*.cpp)
# under Wine, on a display of their own (Xvfb) and in a Wine prefix of their
# own: Wine makes no window without a display. Everything it starts is
# stopped and everything it made is removed, pass or fail.
#
#   sh tests/window_win/on_display.sh [BUILD] [GTEST OPTIONS]   # BUILD: build-win
#
# ctest runs it as the test window_win. Without Xvfb or wine64 it is skipped
# (exit code 77). A WINEPREFIX that is set up already is copied, as in
# tests/win_smoke/smoke.sh.
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-win}
[ $# -gt 0 ] && shift
tests=$build/tests/window_win_tests.exe
[ -f "$tests" ] || { echo "on_display.sh: no $tests: build with scripts/build-windows.sh --tests" >&2; exit 2; }
PATH=$PATH:/usr/lib/wine
command -v wine64 >/dev/null && command -v Xvfb >/dev/null ||
  { echo "on_display.sh: skipped: needs wine64 and Xvfb" >&2; exit 77; }

. "$top/tests/support/wine_display.sh"
with_wine_scratch sz-window-win
start_wine_display on_display.sh
# The tests choose each language themselves; English around them.
LANGUAGE=en wine64 "$tests" "$@"
