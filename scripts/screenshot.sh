#!/bin/sh
# Takes pictures of both windows as a user sees them at their first start,
# showing the samples, in English and in every language with a po/<code>.po:
# docs/window-<code>.png of the Qt window and docs/window-win-<code>.png of
# the Win32 window under Wine, each on a virtual X display (Xvfb: black root,
# no window manager, 96 dots per inch). The language is chosen with each
# window program's --language.
#
#   sh scripts/screenshot.sh [qt] [win]     # both when neither is named
#
# Builds what it runs: the Qt window and the grabber in build-screenshot/ (or
# the folder named by SZ_BUILD_DIR), the Win32 window in build-win/
# (scripts/build-windows.sh the first time). Nothing of the user's is read or
# written: HOME, the XDG folders and the Wine prefix are scratch folders,
# removed at the end, and each window runs from a copy of its program folder.
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
qt=no win=no
[ $# -eq 0 ] && qt=yes win=yes
for a in "$@"; do
  case $a in
    qt) qt=yes ;;
    win) win=yes ;;
    *) echo "usage: sh scripts/screenshot.sh [qt] [win]" >&2; exit 2 ;;
  esac
done
languages=en
for po in po/*.po; do
  [ -f "$po" ] && languages="$languages $(basename "$po" .po)"
done

# The grabber, and the Qt window.
if [ -n "$SZ_BUILD_DIR" ]; then
  build=$SZ_BUILD_DIR
  cmake -S . -B "$build" >/dev/null
else
  build=build-screenshot
  cmake -S . -B "$build" -G Ninja -DSZ_BUILD_TESTS=OFF -DSZ_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target SkinwrightZorb sz_translations sz_grab_screen -j2 >/dev/null
if [ $win = yes ]; then
  PATH=$PATH:/usr/lib/wine
  command -v wine64 >/dev/null || { echo "screenshot.sh: the Win32 window needs wine64" >&2; exit 1; }
  if [ -f build-win/CMakeCache.txt ]; then
    cmake --build build-win --target SkinwrightZorb sz_translations -j2 >/dev/null
  else
    sh scripts/build-windows.sh >/dev/null
  fi
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sz-screenshot.XXXXXX")
xvfb="" program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -d "$scratch/prefix" ] && WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share \
  XDG_CACHE_HOME=$scratch/home/.cache XDG_RUNTIME_DIR=$scratch/runtime
# Wine turns Unix names into Windows' in the locale's set.
export LC_ALL=C.UTF-8

# A display of our own on a free number (Xvfb reports it once it is ready).
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -br -nolisten tcp 3>"$scratch/display" \
  >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
i=0
until [ -s "$scratch/display" ]; do
  i=$((i + 1))
  if [ $i -ge 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "screenshot.sh: Xvfb did not start" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(cat "$scratch/display")"
mkdir -p docs

if [ $qt = yes ]; then
  cp -R "$build/run" "$scratch/qt"
  for code in $languages; do
    (cd "$scratch/qt" && QT_QPA_PLATFORM=xcb exec ./SkinwrightZorb --language "$code") &
    program=$!
    "$build/tools/sz_grab_screen" "docs/window-$code.png"
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=""
  done
fi

if [ $win = yes ]; then
  export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine64 wineboot -i >"$scratch/wineboot.log" 2>&1
  cp -R build-win/run "$scratch/win"
  for code in $languages; do
    # The first start writes the manifest and starts the window once more.
    (cd "$scratch/win" && exec wine64 SkinwrightZorb.exe --language "$code") >/dev/null 2>&1 &
    program=$!
    "$build/tools/sz_grab_screen" "docs/window-win-$code.png"
    wineserver -k 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=""
  done
fi
