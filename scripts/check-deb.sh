#!/bin/sh
# Checks a built package: lintian (any error or warning fails),
# desktop-file-validate, appstreamcli validate, the file list, the menu
# entry's command and file types, that Debian's shared-mime-info names the
# .sis type, a theme made by the package's skinwright-cli from a
# temporary root with the program folder read-only, and its German usage
# line. Exits 77 (skipped) when there is no package.
# --quick leaves out the validators and the type (the test suite's way: they
# are installed by package-deb.sh, not by install-deps.sh).
# Usage: sh scripts/check-deb.sh [--quick] [dist/skinwright-zorb_<version>_amd64.deb]
set -e
quick=""
if [ "$1" = "--quick" ]; then quick=1; shift; fi
cd "$(dirname "$0")/.."
deb=${1:-$(ls dist/skinwright-zorb_*_amd64.deb 2>/dev/null | head -n 1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "No package in dist/: run sh scripts/package-deb.sh first"
  exit 77
fi
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
chmod 755 "$root"
dpkg-deb -x "$deb" "$root/pkg"

echo "== files"
(cd "$root/pkg" && find . ! -type d | sort) > "$root/files"
for f in ./usr/bin/skinwright-zorb ./usr/bin/skinwright-cli \
         ./usr/lib/skinwright-zorb/SkinwrightZorb ./usr/lib/skinwright-zorb/skinwright-cli \
         ./usr/lib/skinwright-zorb/bmconv ./usr/lib/skinwright-zorb/makesis \
         ./usr/lib/skinwright-zorb/dumpsis ./usr/lib/skinwright-zorb/stowfix.dat \
         ./usr/lib/skinwright-zorb/unstow.dat ./usr/lib/skinwright-zorb/sample1.bmp \
         ./usr/lib/skinwright-zorb/phone-layout \
         ./usr/lib/skinwright-zorb/locale/de/LC_MESSAGES/skinwright-zorb.mo \
         ./usr/lib/skinwright-zorb/locale/ru/LC_MESSAGES/skinwright-zorb.mo \
         ./usr/share/applications/example.skinwright.Zorb.desktop \
         ./usr/share/metainfo/example.skinwright.Zorb.metainfo.xml \
         ./usr/share/doc/skinwright-zorb/copyright ./usr/share/doc/skinwright-zorb/changelog.gz \
         ./usr/share/man/man1/skinwright-cli.1.gz ./usr/share/man/man1/skinwright-zorb.1.gz \
         ./usr/share/lintian/overrides/skinwright-zorb; do
  grep -qx "$f" "$root/files" || { echo "missing from the package: $f"; exit 1; }
done
for size in 16 32 48 64 128 256; do
  f=./usr/share/icons/hicolor/${size}x${size}/apps/skinwright-zorb.png
  grep -qx "$f" "$root/files" || { echo "missing from the package: $f"; exit 1; }
done
cat "$root/files"
echo "== menu entry"
# A file manager opens themes and pictures with the program: one file (%f)
# as the Open dialog takes it.
desktop=$root/pkg/usr/share/applications/example.skinwright.Zorb.desktop
for line in "Exec=skinwright-zorb %f" \
            "MimeType=application/vnd.symbian.install;image/bmp;image/jpeg;image/gif;image/png;"; do
  grep -qxF "$line" "$desktop" || { echo "the menu entry lacks: $line"; exit 1; }
done
# Its words in every language of po/.
for po in po/*.po; do
  code=$(basename "$po" .po)
  grep -q "^Comment\[$code\]=" "$desktop" || { echo "the menu entry lacks Comment[$code]"; exit 1; }
done
echo "== depends"
dpkg-deb -f "$deb" Depends
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "Depends lacks Qt"; exit 1; }

if [ -z "$quick" ]; then
echo "== the installation file's type"
# Debian's shared-mime-info names *.sis application/vnd.symbian.install, so
# the package ships no type of its own; should it ever stop, this says so.
mime=/usr/share/mime/packages/freedesktop.org.xml
sed -n '/<mime-type type="application\/vnd.symbian.install">/,/<\/mime-type>/p' "$mime" |
  grep -q '<glob pattern="\*.sis"/>' ||
  { echo "$mime does not name *.sis application/vnd.symbian.install: ship a type"; exit 1; }
echo "== desktop-file-validate"
desktop-file-validate "$root/pkg/usr/share/applications/example.skinwright.Zorb.desktop"
echo "== appstreamcli validate"
# --no-net: the screenshot and home page addresses are not fetched here.
appstreamcli validate --no-net "$root/pkg/usr/share/metainfo/example.skinwright.Zorb.metainfo.xml"

echo "== lintian"
# Any error or warning fails the check. Tags about the package's content that
# are there on purpose are overridden in the package itself, each with its
# reason (packaging/lintian-overrides); nothing is suppressed here.
lintian --tag-display-limit 0 --fail-on error,warning "$deb"
fi

echo "== a theme from the unpacked package, program folder read-only"
chmod -R a-w "$root/pkg/usr/lib/skinwright-zorb"
mkdir -p "$root/home" "$root/pictures"
cp assets/sample3.bmp "$root/pictures/city.bmp"
chmod -R a+rwX "$root/home" "$root/pictures"
# Root writes in read-only folders all the same; the user "nobody" does not.
as_user=""
[ "$(id -u)" = 0 ] && as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --"
$as_user env HOME="$root/home" XDG_DATA_HOME= PATH=/usr/bin:/bin \
  "$root/pkg/usr/bin/skinwright-cli" --palette 1="$root/pictures/city.bmp" --wallpaper 1 \
  > "$root/out" 2> "$root/log" || { cat "$root/log"; exit 1; }
cat "$root/log"
sis="$root/home/.local/share/skinwright-zorb/skinwright.sis"
[ "$(cat "$root/out")" = "$sis" ] || { echo "printed '$(cat "$root/out")', not '$sis'"; exit 1; }
"$root/pkg/usr/lib/skinwright-zorb/dumpsis" "$sis" > "$root/dump" || { cat "$root/dump"; exit 1; }
grep -q "Backgroundimage.mbm" "$root/dump" || { cat "$root/dump"; exit 1; }
[ ! -e "$root/pkg/usr/lib/skinwright-zorb/skinwright.sis" ]
# The translations are found beside the programs.
usage=$("$root/pkg/usr/bin/skinwright-cli" --language de --help | head -n 1)
[ "$usage" = "Aufruf: skinwright-cli [Optionen]" ] || { echo "--language de printed '$usage'"; exit 1; }
echo "The package checks out: $deb"
