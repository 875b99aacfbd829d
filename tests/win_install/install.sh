#!/bin/sh
# The Windows installer under Wine: dist/skinwright-zorb-<version>-setup.exe,
# as scripts/build-windows.sh left it, installed silently into a folder whose
# name has a space and letters outside ASCII, checked (files, shortcut,
# registry), started through its shortcut (sz_win_start, see start_check.cpp),
# and removed silently again; then twice more with the .sis default asked
# for (a theme double-clicked then opens in the program), and once into the
# folder it offers. A Wine prefix and a
# display (Xvfb) of its own: everything it starts is stopped and everything it
# made is removed, pass or fail. Prints one line per check; exit code 1 when
# one failed.
#
#   sh tests/win_install/install.sh [BUILD]    # BUILD: the cross build (build-win)
#
# ctest runs it as the test win_install. Without wine64, Xvfb or makensis,
# or without an installer as new as the build, it is skipped (exit code 77).
# When WINEPREFIX names a prefix that is set up already (as
# scripts/test-windows.sh's), a copy of it is used.
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-win}
start=$build/tests/sz_win_start.exe
[ -f "$start" ] || { echo "install.sh: no $start: build with scripts/build-windows.sh --tests" >&2; exit 2; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
setup=$top/dist/skinwright-zorb-$version-setup.exe
PATH=$PATH:/usr/lib/wine
command -v wine64 >/dev/null && command -v Xvfb >/dev/null && command -v makensis >/dev/null ||
  { echo "install.sh: skipped: needs wine64, Xvfb and makensis" >&2; exit 77; }
[ -f "$setup" ] && [ "$setup" -nt "$build/run/SkinwrightZorb.exe" ] ||
  { echo "install.sh: skipped: no $setup newer than the build (scripts/build-windows.sh makes it)" >&2; exit 77; }
makers=$(sed -n 's/^inline constexpr const char\* kMakersName = "\(.*\)";$/\1/p' "$top/export/settings.h")

. "$top/tests/support/wine_display.sh"
with_wine_scratch sz-win-install

# No menu entries or file types of the user's desktop made from the
# shortcut and the associations.
start_wine_display install.sh winemenubuilder.exe=d

failures=0
check() {  # check WHAT COMMAND...: one line, ok or FAIL
  what=$1
  shift
  if "$@"; then printf 'ok   %s\n' "$what"; else printf 'FAIL %s\n' "$what"; failures=$((failures + 1)); fi
}
# The Unix path of a Windows path on drive C:.
unix_path() {
  printf '%s\n' "$WINEPREFIX/drive_c/${1#C:\\}" | tr '\\' /
}
# HKCU\Software as lines "KEY\" (a key) and "KEY\NAME=DATA" (a value), with
# HKCU's Classes and Uninstall keys cut to "Classes\" and "Uninstall\". reg
# writes to a pipe in the console's code page, 437 here.
registry() {
  wine64 reg query 'HKCU\Software' /s | iconv -f CP437 -t UTF-8 | tr -d '\r' | awk '
    /^HKEY_/ { key = $0; print key "\\"; next }
    /^    / {
      line = substr($0, 5); n = index(line, "    "); rest = substr(line, n + 4)
      m = index(rest, "    "); print key "\\" substr(line, 1, n - 1) "=" (m ? substr(rest, m + 4) : "")
    }' | sed -e 's/^HKEY_CURRENT_USER\\Software\\Classes\\/Classes\\/' \
             -e 's/^HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\/Uninstall\\/' \
    > "$work/registry.txt"
}
has() { grep -qFx -- "$1" "$work/registry.txt"; }
lacks() { ! grep -qF -- "$1" "$work/registry.txt"; }
reg_add() {  # reg_add KEY OPTION...: a key or value of the user's own under Classes
  key=$1
  shift
  wine64 reg add "HKCU\\Software\\Classes\\$key" "$@" /f >/dev/null
}
# Waits until the uninstaller is done: it deletes its registry key last. It
# runs as a copy of itself in %TEMP%, so its first process ends at once.
uninstalled() {
  i=0
  while wine64 reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\SkinwrightZorb' \
      >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le 300 ] || return 1
    sleep 0.1
  done
}
uninstall_from() {  # uninstall_from FOLDER: its Uninstall.exe /S, waited for
  wine64 "$1\\Uninstall.exe" /S && uninstalled
}
uninstall() { uninstall_from "$folder"; }
same_files() {  # same_files FOLDER LISTING: FOLDER holds exactly the names in LISTING
  ls -A "$1" | sort | diff - "$2" >&2
}

folder='C:\Programme ü\Zorb Test'
exe="$folder\\SkinwrightZorb.exe"
installed=$(unix_path "$folder")
cp "$setup" "$work/"
setup_win="Z:$(printf '%s' "$work" | tr / '\\')\\${setup##*/}"
# setup.exe /S OPTION... /D=FOLDER, through cmd: NSIS reads /D= raw, to the
# end of the line, so the folder is not quoted.
install_into() {  # install_into FOLDER OPTION...
  to=$1
  shift
  wine64 cmd /c "$setup_win /S $* /D=$to" </dev/null >/dev/null 2>&1
}
install() { install_into "$folder" "$@"; }
# The user's own: a work folder the program made before, and the .sis type
# given to another program, with a picture type's "Open with" entry.
places=$(wine64 cmd /c 'echo %LOCALAPPDATA%&echo %APPDATA%' | tr -d '\r')
local_win=$(printf '%s\n' "$places" | sed -n 1p)
work_folder="$(unix_path "$local_win")/Skinwright Zorb"
link_win="$(printf '%s\n' "$places" | sed -n 2p)\\Microsoft\\Windows\\Start Menu\\Programs\\Skinwright Zorb.lnk"
link=$(unix_path "$link_win")
rm -rf "$work_folder"
mkdir -p "$work_folder"
echo "a theme of the user's" > "$work_folder/mine.sis"
reg_add .sis /ve /d Other.Theme
reg_add '.sis\OpenWithProgids' /v Other.Theme
reg_add '.png\OpenWithList\mspaint.exe' /ve
ls -A "$work_folder" | sort > "$work/work-folder.txt"
refuses_work_folder() { ! install_into "$local_win\\Skinwright Zorb"; }
check "the installer refuses the user's work folder as its folder" refuses_work_folder
check "and puts nothing there" same_files "$work_folder" "$work/work-folder.txt"

check "the installer ends with exit code 0 in silent mode" install
ls -A "$build/run" | grep -vx -e portable -e SkinwrightZorb.exe.manifest |
  { cat; echo README.txt; echo Uninstall.exe; } | sort > "$work/want.txt"
check "'$folder' holds the program's files and the uninstaller, nothing else" \
  same_files "$installed" "$work/want.txt"
check "no portable marker: the installed program works in the user's folder" \
  test ! -e "$installed/portable"
readme_ok() {
  ! grep -qv "$(printf '\r')\$" "$installed/README.txt" &&
    tr -d '\r' < "$installed/README.txt" | cmp -s - "$top/packaging/README-windows.txt"
}
check "README.txt is packaging/README-windows.txt with CR LF line ends" readme_ok
check "the Start menu shortcut is there" test -f "$link"

registry
# In KiB, each file rounded on its own; the uninstaller is not counted.
size_kib=$(($(cd "$installed" && find . -type f ! -name Uninstall.exe -exec cat {} + | wc -c) / 1024))
files=$(cd "$installed" && find . -type f | wc -l)
estimated=$(sed -n 's/^Uninstall\\SkinwrightZorb\\EstimatedSize=//p' "$work/registry.txt")
estimated=$(printf '%d' "${estimated:-0}")
check "EstimatedSize is the files' size in KiB ($estimated; $size_kib)" \
  test $((estimated - size_kib)) -le "$files" -a $((size_kib - estimated)) -le "$files"
while IFS= read -r line; do
  check "$line" has "$line"
done <<EOF
Uninstall\\SkinwrightZorb\\DisplayName=Skinwright Zorb
Uninstall\\SkinwrightZorb\\DisplayVersion=$version
Uninstall\\SkinwrightZorb\\Publisher=$makers
Uninstall\\SkinwrightZorb\\DisplayIcon=$exe,0
Uninstall\\SkinwrightZorb\\InstallLocation=$folder
Uninstall\\SkinwrightZorb\\UninstallString="$folder\\Uninstall.exe"
Uninstall\\SkinwrightZorb\\QuietUninstallString="$folder\\Uninstall.exe" /S
Uninstall\\SkinwrightZorb\\NoModify=0x1
Uninstall\\SkinwrightZorb\\NoRepair=0x1
Classes\\SkinwrightZorb.Theme\\shell\\open\\command\\(Default)="$exe" "%1"
Classes\\.sis\\OpenWithProgids\\SkinwrightZorb.Theme=
Classes\\.sis\\OpenWithProgids\\Other.Theme=
Classes\\Applications\\SkinwrightZorb.exe\\shell\\open\\command\\(Default)="$exe" "%1"
Classes\\Applications\\SkinwrightZorb.exe\\SupportedTypes\\.sis=
Classes\\Applications\\SkinwrightZorb.exe\\SupportedTypes\\.bmp=
Classes\\Applications\\SkinwrightZorb.exe\\SupportedTypes\\.jpg=
Classes\\Applications\\SkinwrightZorb.exe\\SupportedTypes\\.jpeg=
Classes\\Applications\\SkinwrightZorb.exe\\SupportedTypes\\.gif=
Classes\\Applications\\SkinwrightZorb.exe\\SupportedTypes\\.png=
Classes\\.bmp\\OpenWithList\\SkinwrightZorb.exe\\
Classes\\.jpg\\OpenWithList\\SkinwrightZorb.exe\\
Classes\\.jpeg\\OpenWithList\\SkinwrightZorb.exe\\
Classes\\.gif\\OpenWithList\\SkinwrightZorb.exe\\
Classes\\.png\\OpenWithList\\SkinwrightZorb.exe\\
EOF
check "silent mode leaves the .sis default as it was" has 'Classes\.sis\(Default)=Other.Theme'
for type in .bmp .jpg .jpeg .gif .png; do
  check "no default for $type" lacks "Classes\\$type\\(Default)="
done

# Started as a user would; then what it made in the work folder, and a file
# the user puts in the program's folder.
wine64 "$start" "$link_win" "$exe" "Skinwright Zorb v$version" || failures=$((failures + 1))
check "the program copied the companion files into the work folder, beside the user's file" \
  test -f "$work_folder/stowfix.dat" -a -f "$work_folder/unstow.dat" -a -f "$work_folder/mine.sis"
ls -A "$work_folder" | sort > "$work/work-folder.txt"
echo "the user's notes" > "$installed/notes.txt"

check "the uninstaller finishes in silent mode" uninstall
echo notes.txt > "$work/left.txt"
check "only the user's file is left in '$folder'" same_files "$installed" "$work/left.txt"
check "the Start menu shortcut is gone" test ! -e "$link"
check "the work folder is as the program left it" same_files "$work_folder" "$work/work-folder.txt"
registry
check "no registry entry names SkinwrightZorb" lacks SkinwrightZorb
for line in 'Classes\.sis\(Default)=Other.Theme' 'Classes\.sis\OpenWithProgids\Other.Theme=' \
    'Classes\.png\OpenWithList\mspaint.exe\'; do
  check "the user's own entry stays: $line" has "$line"
done

# A theme of our own to double-click, made by the Windows command line.
mkdir -p "$work/theme work" "$work/Themen ü"
theme_win="Z:$(printf '%s' "$work/Themen ü/Sommer.sis" | tr / '\\')"
make_theme() {
  wine64 "$build/run/skinwright-cli.exe" --quiet --lines N --wallpaper 3 \
    --work-folder "Z:$work/theme work" --output "$theme_win" >/dev/null
}
check "the command line makes a theme to open" make_theme

# The .sis default asked for: taken, and given back at removal to the type
# it replaced, or left alone when the user has since chosen another. While
# it is ours, a double-clicked theme opens in the program.
while read -r case then want; do
  check "$case: the installer takes /SISDEFAULT" install /SISDEFAULT
  registry
  check "$case: /SISDEFAULT makes .sis ours" has 'Classes\.sis\(Default)=SkinwrightZorb.Theme'
  if [ "$case" = restored ]; then
    wine64 "$start" --theme "$theme_win" "$exe" "Skinwright Zorb v$version" N 3 ||
      failures=$((failures + 1))
  fi
  [ "$then" = - ] || reg_add .sis /ve /d "$then"
  check "$case: the uninstaller finishes" uninstall
  registry
  check "$case: after removal the .sis default is $want" has "Classes\\.sis\\(Default)=$want"
done <<EOF
restored - Other.Theme
changed_since Third.Theme Third.Theme
EOF

# Without /D=: the folder the directory page offers first.
default_win="$local_win\\Programs\\Skinwright Zorb"
default_setup() { wine64 "$setup_win" /S; }
check "without /D= it installs into $default_win" default_setup
check "the program is there" test -f "$(unix_path "$default_win")/SkinwrightZorb.exe"
registry
check "and the uninstall entry names it" has "Uninstall\\SkinwrightZorb\\InstallLocation=$default_win"
check "its uninstaller finishes" uninstall_from "$default_win"
check "and removes the folder it emptied" test ! -e "$(unix_path "$default_win")"

if [ "$failures" -ne 0 ]; then
  echo "installer test FAILED ($failures)"
  exit 1
fi
echo "installer test passed"
