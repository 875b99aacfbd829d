#!/bin/sh
# Takes a picture of the real window, as a user sees it, under a virtual X
# display, and saves it as docs/window.png (or the file given).
# Usage: sh scripts/screenshot.sh [OUT.png]   (needs Xvfb; builds what it runs,
# in build-screenshot/ or the folder named by SZ_BUILD_DIR)
set -e
cd "$(dirname "$0")/.."
out=${1:-docs/window.png}
if [ -n "$SZ_BUILD_DIR" ]; then
  build=$SZ_BUILD_DIR
  cmake -S . -B "$build" >/dev/null
else
  build=build-screenshot
  cmake -S . -B "$build" -G Ninja -DSZ_BUILD_TESTS=OFF -DSZ_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target SkinwrightZorb sz_grab_screen -j2 >/dev/null

# A display of our own: black root, no window manager, 96 dots per inch.
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 480x360x24 -dpi 96 -br -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
i=0
until [ -e "/tmp/.X11-unix/X${display#:}" ] || [ $i -ge 50 ]; do sleep 0.1; i=$((i + 1)); done

mkdir -p "$(dirname "$out")"
(cd "$build/run" && exec ./SkinwrightZorb) &
program=$!
"$build/tools/sz_grab_screen" "$out"
