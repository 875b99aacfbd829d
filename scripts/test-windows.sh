#!/bin/sh
# Builds the Windows programs with their tests (scripts/build-windows.sh) and
# runs the tests under Wine (among them tests/resources, which reads every
# .exe's icon and version resources back); then makes one theme with the Linux and the
# Windows command-line programs and compares the installation files. No
# display is needed.
#   sh scripts/test-windows.sh
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
sh scripts/build-windows.sh --tests
build=$top/build-win
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
# The prefix is made once. A wineserver kept running for the whole run lets
# each test program start in a fraction of a second instead of seconds.
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init 2>/dev/null
/usr/lib/wine/wineserver -p || true  # one may be running already
# The first program the prefix runs starts Wine's services, which inherit its
# output and keep it open: started here, they hold /dev/null instead of the
# pipe of a test that CTest waits on.
"$wine" cmd /c exit < /dev/null > /dev/null 2>&1 || true
trap '/usr/lib/wine/wineserver -k' EXIT
# Now and then Wine fails to start a child process ("Couldn't run
# 'makesis.exe': Internal error", once in many runs of the whole suite), so a
# failed test gets a second run; one that fails twice fails the job.
(cd "$build" && ctest --output-on-failure -j2 --repeat until-pass:2)

# --- One theme, two platforms. The pictures and the work folders have spaces
# and letters outside ASCII in their names. The packages must match apart
# from what names each platform's files (stored source names, and the offsets
# and checksums those move); the files inside must match byte for byte.
linux=$build/linux
# Wine hands arguments over in the locale's character set.
export LC_ALL=C.UTF-8
cmake -S "$top" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSZ_BUILD_GUI=OFF \
  -DSZ_BUILD_TESTS=OFF -DSZ_BUILD_BENCH=OFF > /dev/null
cmake --build "$linux" -j2 --target skinwright-cli bmconv makesis dumpsis sz_assets
cmp=$build/compare
rm -rf "$cmp"
pictures="$cmp/Bilder für Tests"
mkdir -p "$pictures" "$cmp/Linux Ausgabe ü" "$cmp/Windows Ausgabe ü"
cp "$top/tests/data/mbm/a.bmp" "$pictures/Sommer Ölbild 夏.bmp"
cp "$top/assets/sample3.bmp" "$pictures/zweites Bild.bmp"
"$linux/run/skinwright-cli" --quiet --lines N --wallpaper 2 \
  --palette "2=$pictures/Sommer Ölbild 夏.bmp" --palette "4=$pictures/zweites Bild.bmp" \
  --work-folder "$cmp/Linux Ausgabe ü" > /dev/null
"$wine" "$build/run/skinwright-cli.exe" --quiet --lines N --wallpaper 2 \
  --palette "2=Z:$pictures/Sommer Ölbild 夏.bmp" --palette "4=Z:$pictures/zweites Bild.bmp" \
  --work-folder "Z:$cmp/Windows Ausgabe ü" > /dev/null
for side in Linux Windows; do
  sis="$cmp/$side Ausgabe ü/skinwright.sis"
  "$linux/run/dumpsis" -x "$cmp/$side files" "$sis" | sed -e 1d -e '/^Extracted /d' \
    -e 's/source "[^"]*"/source/' -e 's/ stored at [0-9]*//' \
    -e '/^UID checksum:/d' -e '/^CRC:/d' > "$cmp/$side.txt"
done
if ! cmp -s "$cmp/Linux Ausgabe ü/skinwright.sis" "$cmp/Windows Ausgabe ü/skinwright.sis"; then
  diff "$cmp/Linux.txt" "$cmp/Windows.txt"
  diff -r "$cmp/Linux files" "$cmp/Windows files"
  echo "The packages differ only in stored source names"
fi
echo "Linux and Windows built the same package"
