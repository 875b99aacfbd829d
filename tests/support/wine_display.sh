# Sourced by the Windows tests that run programs on a display of their own
# (tests/win_smoke/smoke.sh, tests/win_install/install.sh). $work is the
# test's scratch folder and $template a Wine prefix that is set up already,
# to copy (empty: a new one is made):
#
#   with_wine_scratch NAME
#       makes $work, a new scratch folder named after NAME, takes $template
#       from WINEPREFIX, and at exit, pass or fail, stops what
#       start_wine_display started and removes $work.
#   start_wine_display NAME [DLLOVERRIDES]
#       starts Xvfb on a free display and readies the prefix $work/prefix;
#       exports DISPLAY, WINEPREFIX, WINEDEBUG, LC_ALL and WINEDLLOVERRIDES
#       (Mono's and Gecko's installers always off). NAME is the test's, for
#       its messages.
#   stop_wine_display
#       ends everything running in that prefix and the Xvfb; for the
#       test's EXIT trap, pass or fail.
xvfb_pid=""

with_wine_scratch() {
  template=${WINEPREFIX:-}
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'stop_wine_display; rm -rf "$work"' EXIT
  trap 'exit 1' INT TERM
}

stop_wine_display() {
  # Our prefix's server ends with every program still running in it.
  [ -d "$work/prefix" ] && WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}

start_wine_display() {
  # Xvfb picks a free display and writes its number once it is ready.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  i=0
  until [ -s "$work/display" ]; do
    i=$((i + 1))
    [ $i -le 500 ] || { echo "$1: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.02
  done
  export DISPLAY=:$(cat "$work/display") WINEPREFIX=$work/prefix WINEDEBUG=-all
  # Wine turns Unix names and arguments into Windows' in the locale's set.
  export LC_ALL=C.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml=${2:+;$2}"
  if [ -n "$template" ] && [ -f "$template/system.reg" ]; then
    cp -a "$template" "$WINEPREFIX"
  else
    wine64 wineboot -i >"$work/wineboot.log" 2>&1
  fi
}
