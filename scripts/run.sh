#!/bin/sh
# Builds the program and starts it from its own folder. Usage: sh scripts/run.sh
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target SkinwrightZorb skinwright-cli bmconv makesis dumpsis sz_assets
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  echo "No display here, so the window cannot open. Build a theme without it:"
  echo "  build/run/skinwright-cli --palette 1=photo.jpg --lines Y --wallpaper 1"
  echo "(build/run/skinwright-cli --help lists every option)"
  exit 0
fi
cd build/run && exec ./SkinwrightZorb
