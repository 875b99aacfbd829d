#!/bin/sh
# The Windows program's smoke test under Wine: a fresh copy of the program
# folder, a display of its own (Xvfb) and a Wine prefix of its own, then
# sz_win_smoke checks the first start from outside (see win_smoke.cpp).
# Everything it starts is stopped and everything it made is removed, pass or
# fail.
#
#   sh tests/win_smoke/smoke.sh [BUILD]    # BUILD: the cross build (build-win)
#
# ctest runs it as the test win_smoke. Without Xvfb or wine64 it is skipped
# (exit code 77). When WINEPREFIX names a prefix that is set up already (as
# scripts/test-windows.sh's), a copy of it is used: much faster than making
# a new one.
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-win}
smoke=$build/tests/sz_win_smoke.exe
for f in "$build/run/SkinwrightZorb.exe" "$smoke"; do
  [ -f "$f" ] || { echo "smoke.sh: no $f: build with scripts/build-windows.sh --tests" >&2; exit 2; }
done
PATH=$PATH:/usr/lib/wine
command -v wine64 >/dev/null && command -v Xvfb >/dev/null ||
  { echo "smoke.sh: skipped: needs wine64 and Xvfb" >&2; exit 77; }
template=${WINEPREFIX:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/sz-win-smoke.XXXXXX")
xvfb_pid=""
cleanup() {
  # Our prefix's server ends with every program still running in it.
  [ -d "$work/prefix" ] && WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The program folder's name has a space and letters outside ASCII, as a
# user's may.
program="$work/Programm Zorb ü 夏"
mkdir "$program"
cp -R "$build/run/." "$program/"

# Xvfb picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
i=0
until [ -s "$work/display" ]; do
  i=$((i + 1))
  [ $i -le 500 ] || { echo "smoke.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.02
done

export DISPLAY=:$(cat "$work/display") WINEPREFIX=$work/prefix WINEDEBUG=-all
# Wine turns Unix names and arguments into Windows' in the locale's set.
export LC_ALL=C.UTF-8
# No Mono or Gecko installer dialogs in a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "$template" ] && [ -f "$template/system.reg" ]; then
  cp -a "$template" "$WINEPREFIX"
else
  wine64 wineboot -i >"$work/wineboot.log" 2>&1
fi
# Wine shows the Unix root as drive Z:.
folder="Z:$(echo "$program" | tr / '\\')"
wine64 "$smoke" "$folder"
