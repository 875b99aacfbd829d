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

# A display of our own on a free number (Xvfb reports it once it is ready):
# black root, no window manager, 96 dots per inch.
number_file=$(mktemp)
# An empty settings folder: the picture shows the window's defaults, never
# the choices of whoever takes it.
config=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 480x360x24 -dpi 96 -br -nolisten tcp 3>"$number_file" 2>/dev/null &
xvfb=$!
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$number_file"
  rm -rf "$config"
}
trap cleanup EXIT INT TERM
i=0
until [ -s "$number_file" ]; do
  i=$((i + 1))
  if [ $i -ge 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "screenshot.sh: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(cat "$number_file")" QT_QPA_PLATFORM=xcb

mkdir -p "$(dirname "$out")"
(cd "$build/run" && XDG_CONFIG_HOME=$config exec ./SkinwrightZorb) &
program=$!
"$build/tools/sz_grab_screen" "$out"
