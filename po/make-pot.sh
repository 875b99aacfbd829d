#!/bin/sh
# Writes the template of every text Tr translates, from the code, and of
# the menu entry's texts:
#   sh po/make-pot.sh [OUT]     # OUT: po/skinwright-zorb.pot
# The texts are listed by file (no line numbers: moving code changes nothing), in the order of the sorted file
# names, with no creation date, so the same code makes the same file.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/po/skinwright-zorb.pot}
version=$(sed -n 's/^project(SkinwrightZorb VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
cd "$top"
# The verbs of os/error's messages are translated alone and put into the
# message's shape, which is translated once.
verb="A verb, as in: Couldn't {1} '{2}': {3}"
# Of tools/ only what the program runs in-process: reading a theme's .sis
# and its multi-bitmap files. What only the separate tools print (bmconv's,
# makesis's and dumpsis's command lines, the package-script parser's
# diagnostics, dumpsis's listing) stays English, as the SDK's tools print it.
{
  find app cli editor export os pictures raster -name '*.cpp' -o -name '*.h'
  printf '%s\n' tools/bmconv/mbm.cpp tools/bmconv/mbm_codec.cpp tools/makesis/sis_reader.cpp
} | LC_ALL=C sort |
  xgettext --files-from=- --output=- --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr:1 \
    --keyword=ToTranslate:1 --keyword=TrCount:1,2 --keyword="MakeError:1,\"$verb\"" \
    --keyword="Fail:2,\"$verb\"" --keyword="FailErrno:2,\"$verb\"" --keyword="ErrorVerb:1,\"$verb\"" \
    --package-name="Skinwright Zorb" --package-version="$version" --sort-by-file --add-location=file \
    --add-comments=Translators: |
  sed -e '/^"POT-Creation-Date: /d' -e 's/charset=CHARSET/charset=UTF-8/' > "$out.tmp"
# The menu entry's words a user reads (its Name is the program's name and
# stays); the build puts their translations into it (packaging/).
xgettext --join-existing --output="$out.tmp" --language=Desktop --keyword= \
  --keyword=GenericName --keyword=Comment --keyword=Keywords --add-location=file \
  packaging/example.skinwright.Zorb.desktop
sed -i '/^"POT-Creation-Date: /d' "$out.tmp"
mv "$out.tmp" "$out"
