#!/bin/sh
# Builds the Windows programs with their tests (scripts/build-windows.sh) and
# runs the tests under Wine. No display is needed.
#   sh scripts/test-windows.sh
set -e
cd "$(dirname "$0")/.."
sh scripts/build-windows.sh --tests
build=$(pwd)/build-win
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix is made once. A wineserver kept running for the whole run lets
# each test program start in a fraction of a second instead of seconds.
[ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot --init 2>/dev/null
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k' EXIT
cd "$build" && ctest --output-on-failure -j2
