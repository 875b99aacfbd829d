#!/bin/sh
# Checks the translations: the template is the code's (po/make-pot.sh makes
# it anew and it must not differ), and each po/*.po passes msgfmt --check,
# translates every text of the template, keeps each text's {N} placeholders,
# and has no fuzzy or untranslated entry. Prints what is wrong; exit code 1 when anything is.
#   sh po/check.sh
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sz-po-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
sh "$top/po/make-pot.sh" "$work/now.pot"
if ! diff -u "$top/po/skinwright-zorb.pot" "$work/now.pot"; then
  echo "po/skinwright-zorb.pot is not the code's: run sh po/make-pot.sh, then msgmerge each .po"
  failed=1
fi
for po in "$top"/po/*.po; do
  name=po/${po##*/}
  if ! LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2> "$work/stats"; then
    cat "$work/stats"
    failed=1
    continue
  fi
  # "N translated messages." and nothing more: no fuzzy, no untranslated.
  stats=$(tail -n 1 "$work/stats")
  case $stats in
    *fuzzy*|*untranslated*|"") echo "$name: $stats"; failed=1 ;;
    *) echo "$name: $stats" ;;
  esac
  # A lost or doubled {N} would drop a name from the line.
  msgexec -i "$po" sh "$top/po/placeholders.sh" || failed=1
  if ! msgcmp "$po" "$top/po/skinwright-zorb.pot" 2> "$work/cmp"; then
    cat "$work/cmp"
    failed=1
  fi
done
exit $failed
