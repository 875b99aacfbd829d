#!/bin/sh
# Builds the Debian package dist/skinwright-zorb_<version>_amd64.deb and checks
# it: lintian, the menu entry, the AppStream metainfo, and a theme made with
# the unpacked package's CLI. Run as root on Debian 12 (it installs what it
# needs). Usage: sh scripts/package-deb.sh
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/need-packages.sh python3 dpkg-dev lintian desktop-file-utils appstream shared-mime-info

# A build of its own: release flags with Debian's hardening, no tests.
build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSZ_BUILD_TESTS=OFF -DSZ_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-g -O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now"
cmake --build "$build" -j"$(nproc)" --target SkinwrightZorb skinwright-cli bmconv makesis dumpsis \
  sz_assets sz_translations sz_package_files
rm -f dist/skinwright-zorb_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls dist/skinwright-zorb_*_amd64.deb)
echo "Made $deb"

sh scripts/check-deb.sh "$deb"
