#!/bin/sh
# Installs those of the named Debian packages that are not installed yet.
# Run as root. Usage: sh scripts/need-packages.sh PACKAGE...
set -e
export DEBIAN_FRONTEND=noninteractive
need=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
  echo "Installing:$need"
  apt-get update
  apt-get install -y --no-install-recommends $need
fi
