#!/bin/sh
# Builds the 64-bit Windows program on Debian 12 with mingw-w64, packs the
# program folder as dist/skinwright-zorb-<version>-win64.zip and makes the
# installer dist/skinwright-zorb-<version>-setup.exe with NSIS
# (packaging/skinwright-zorb.nsi).
#
#   sh scripts/build-windows.sh           # the programs, the zip and the installer
#   sh scripts/build-windows.sh --tests   # the test programs too
#
# Run as root on a fresh machine, it installs the toolchain from Debian
# packages first. libjpeg-turbo, giflib and libpng are built for Windows from
# Debian's own source packages, fetched through a source list private to this
# build (nothing system-wide changes), and so is libintl (from gettext);
# GoogleTest from /usr/src/googletest; all five land in build-win-deps/ and
# are built once. The programs land in
# build-win/run/, every one linked statically: they need no DLL beyond
# Windows' own.
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
build=$top/build-win
deps=$top/build-win-deps
toolchain=$top/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
tests=OFF
[ "$1" = "--tests" ] && tests=ON
export DEBIAN_FRONTEND=noninteractive

# --- The toolchain. wine64 alone: no 32-bit Wine, these machines can't run it.
# xvfb: the window's smoke test (tests/win_smoke) runs on a display of its own.
# python3: packaging/make_icons.py draws the programs' icon.
# nsis: makensis and its 64-bit Unicode stubs, for the installer.
# make: libintl's own build. gettext: msgfmt compiles the translations.
# fonts-dejavu-core: Wine's stand-in for the desktop's face (through
# fontconfig), with Cyrillic for the Russian texts.
sh scripts/need-packages.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 cmake ninja-build \
  googletest dpkg-dev zip xvfb python3 nsis make gettext fonts-dejavu-core

mkdir -p "$deps"

# --- Debian's sources of the picture libraries, through a private source list:
# the bookworm mirror this machine already uses, as a deb-src line.
fetch_sources() {
  [ -d "$deps/src/$1" ] && return 0
  apt_dir=$deps/apt
  if [ ! -f "$apt_dir/sources.list" ]; then
    mirror=$(apt-cache policy | awk '$3 == "bookworm/main" { print $2; exit }')
    if [ -z "$mirror" ]; then
      echo "No bookworm/main entry in this machine's apt sources" >&2
      exit 1
    fi
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    signed=""
    [ -f "$keyring" ] && signed="[signed-by=$keyring] "
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    echo "deb-src $signed$mirror bookworm main" > "$apt_dir/sources.list.tmp"
    mv "$apt_dir/sources.list.tmp" "$apt_dir/sources.list"
  fi
  set -- "$1" -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
    -o APT::Sandbox::User=root
  package=$1
  shift
  [ -f "$apt_dir/updated" ] || { apt-get "$@" update && touch "$apt_dir/updated"; }
  rm -rf "$deps/fetch"
  mkdir -p "$deps/fetch" "$deps/src"
  (cd "$deps/fetch" && apt-get "$@" source "$package")
  for d in "$deps/fetch"/*/; do
    [ -d "$d" ] && mv "$d" "$deps/src/$package"
  done
  rm -rf "$deps/fetch"
}

# Configures, builds and installs one library into the cache: $1 names it,
# $2 is its CMake source folder, the rest are its options.
build_library() {
  name=$1
  src=$2
  shift 2
  [ -f "$deps/built-$name" ] && return 0
  rm -rf "$deps/build/$name"
  cmake -S "$src" -B "$deps/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" "$@"
  cmake --build "$deps/build/$name" -j2
  cmake --install "$deps/build/$name"
  rm -rf "$deps/build/$name"
  touch "$deps/built-$name"
}

fetch_sources libjpeg-turbo
# The decoders read at most a 176 x 220 corner: SIMD would buy nothing and
# need an assembler.
build_library jpeg "$deps/src/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
fetch_sources giflib
build_library gif "$top/cmake/giflib" -DGIFLIB_SOURCE_DIR="$deps/src/giflib"
fetch_sources libpng1.6
build_library png "$deps/src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_EXECUTABLES=ON \
  -DSKIP_INSTALL_PROGRAMS=ON
# libintl, for the translations (os/translate): gettext-runtime's intl/
# alone, static, with its own configure. Only intl/ is built and installed;
# the rest of gettext-runtime (the programs, the manuals) is never made.
fetch_sources gettext
if [ ! -f "$deps/built-intl" ]; then
  rm -rf "$deps/build/intl"
  mkdir -p "$deps/build/intl"
  # Debian's patches touch configure.ac and intl/Makefile.am (a shared
  # library's link flags and Java's version: neither matters to a static
  # libintl), which would make `make` regenerate the build files with
  # automake. The generated files the source carries are used as they are.
  runtime=$deps/src/gettext/gettext-runtime
  touch "$runtime/aclocal.m4"
  touch "$runtime/configure" "$runtime/config.h.in"
  find "$runtime" -name Makefile.in -exec touch {} +
  (cd "$deps/build/intl" && "$runtime/configure" --host=$triple \
    --prefix="$deps" --enable-static --disable-shared --disable-java --disable-csharp \
    --disable-libasprintf --disable-openmp --without-libiconv-prefix \
    --disable-rpath --enable-threads=windows -q > /dev/null)
  make -C "$deps/build/intl/intl" -j2 > /dev/null
  make -C "$deps/build/intl/intl" install > /dev/null
  rm -rf "$deps/build/intl"
  touch "$deps/built-intl"
fi
if [ "$tests" = ON ]; then
  build_library gtest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
fi

# --- The programs: the Win32 window (SZ_BUILD_GUI), the converters, the CLI.
# Tests run under Wine (scripts/test-windows.sh): the 64-bit loader alone, in
# a Wine prefix of the build's own, quiet, and without the prompts for Wine's
# .NET and HTML engines.
emulator="env;WINEPREFIX=$build/wine;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;/usr/lib/wine/wine64"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_FIND_ROOT_PATH="$deps" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
  -DSZ_BUILD_GUI=ON -DSZ_BUILD_BENCH=OFF -DSZ_BUILD_TESTS=$tests
cmake --build "$build" -j2

# --- Every program must start on a bare Windows: only the system's DLLs.
for exe in "$build"/run/*.exe; do
  for dll in $("$triple-objdump" -p "$exe" | awk '/DLL Name:/ { print $3 }'); do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
      kernel32.dll|msvcrt.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|shell32.dll|\
      advapi32.dll|ole32.dll|oleaut32.dll|uxtheme.dll|version.dll|ws2_32.dll|api-ms-win-*) ;;
      *) echo "$exe needs $dll, which Windows does not have" >&2; exit 1 ;;
    esac
  done
done

# --- The zip: the program folder under one folder of its own, with the
# README.txt in Windows' line ends. A manifest left by a run in the build
# folder stays out: the program writes its own at its first start.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=skinwright-zorb-$version-win64
stage=$build/dist/$name
rm -rf "$build/dist"
mkdir -p "$stage" "$top/dist"
cp -R "$build/run/." "$stage/"
rm -f "$stage/SkinwrightZorb.exe.manifest"
"$triple-strip" "$stage"/*.exe
sed 's/$/\r/' "$top/packaging/README-windows.txt" > "$stage/README.txt"
rm -f "$top/dist/$name.zip"
(cd "$build/dist" && zip -qr -X "$top/dist/$name.zip" "$name")
echo "$top/dist/$name.zip"

# --- The installer: the same folder without the portable marker, so the
# installed program works in the user's own folder. Its files are listed once
# (files.nsh: SZ_FILES, each as its folder with a trailing '\' or "", and its
# name) for the installer to copy and the uninstaller to delete, and so are
# its folders (SZ_FOLDERS, each before the one holding it) for the
# uninstaller to remove when empty. A name NSIS would read as more than a
# name, or anything but files and folders, stops the build.
rm "$stage/portable"
list=$build/dist/files.nsh
if [ -n "$(cd "$stage" && find . ! -type f ! -type d)" ]; then
  echo "'$stage': the installer takes files and folders only" >&2
  exit 1
fi
{
  echo '!macro SZ_FILES DO'
  (cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | while IFS= read -r file; do
    case $file in
      *[!A-Za-z0-9._/-]*) echo "'$file': a name the installer's file list does not take" >&2; exit 1 ;;
    esac
    folder=$(dirname "$file" | tr / '\\')\\
    [ "$folder" = '.\' ] && folder=""
    printf '  !insertmacro ${DO} "%s" "%s"\n' "$folder" "${file##*/}"
  done
  echo '!macroend'
  echo '!macro SZ_FOLDERS DO'
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r) |
    while IFS= read -r folder; do
      printf '  !insertmacro ${DO} "%s"\n' "$(printf '%s' "$folder" | tr / '\\')"
    done
  echo '!macroend'
} > "$list"
# The uninstall entry's publisher is the makers' name the packages carry.
publisher=$(sed -n 's/^inline constexpr const char\* kMakersName = "\(.*\)";$/\1/p' "$top/export/settings.h")
[ -n "$publisher" ] || { echo "No kMakersName in export/settings.h" >&2; exit 1; }
setup=$top/dist/skinwright-zorb-$version-setup.exe
rm -f "$setup"
makensis -V2 -DVERSION="$version" -DSOURCE="$stage" -DFILES="$list" -DPUBLISHER="$publisher" \
  -DICON="$build/icons/skinwright-zorb.ico" -DOUTFILE="$setup" "$top/packaging/skinwright-zorb.nsi"
rm -rf "$build/dist"
echo "$setup"
