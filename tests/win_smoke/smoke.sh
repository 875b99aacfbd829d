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

. "$top/tests/support/wine_display.sh"
with_wine_scratch sz-win-smoke

# The program folder's name has a space and letters outside ASCII, as a
# user's may.
program="$work/Programm Zorb ü 夏"
mkdir "$program"
cp -R "$build/run/." "$program/"

start_wine_display smoke.sh
# Wine shows the Unix root as drive Z:.
folder="Z:$(echo "$program" | tr / '\\')"
unset LANGUAGE
wine64 "$smoke" "$folder"
# The language: the run above chose Русский in the About box, and it shows;
# --language wins over it; the desktop's is chosen instead; then the
# desktop's, which Wine takes from LC_ALL (the arguments then carry ASCII
# alone: the folder through a link); a bad code is refused.
wine64 "$smoke" --about "$folder" ru -
wine64 "$smoke" --about "$folder" de - --language de
wine64 "$smoke" --about "$folder" ru "Язык системы"
ln -s "$program" "$work/ascii"
LC_ALL=de_DE.UTF-8 wine64 "$smoke" --about "Z:$(echo "$work/ascii" | tr / '\\')" de -
wine64 "$smoke" --about "$folder" en - --language=fr
wine64 "$smoke" --refused "$folder" --language Deutsch
