#!/bin/sh
# Installs what building, running and testing need on Debian 12. Run as root.
set -e
export DEBIAN_FRONTEND=noninteractive
need=""
for p in cmake g++ make googletest libgtest-dev libjpeg62-turbo-dev libgif-dev libpng-dev zlib1g-dev \
         qt6-base-dev xvfb xauth; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
  apt-get update
  apt-get install -y --no-install-recommends $need
fi
