#!/bin/sh
# Writes the template of every text Tr translates, from the code:
#   sh po/make-pot.sh [OUT]     # OUT: po/skinwright-zorb.pot
# The texts are listed by file (no line numbers: moving code changes nothing), in the order of the sorted file
# names, with no creation date, so the same code makes the same file.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/po/skinwright-zorb.pot}
version=$(sed -n 's/^project(SkinwrightZorb VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
cd "$top"
find app cli editor export os pictures raster tools -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
  xgettext --files-from=- --output=- --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr:1 \
    --package-name="Skinwright Zorb" --package-version="$version" --sort-by-file --add-location=file \
    --add-comments=Translators: |
  sed '/^"POT-Creation-Date: /d' > "$out.tmp"
mv "$out.tmp" "$out"
