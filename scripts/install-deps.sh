#!/bin/sh
# Installs what building, running and testing need on Debian 12. Run as root.
# gettext: msgfmt compiles the translations, xgettext checks their template.
# fonts-dejavu-core: the window's face, with Cyrillic for the Russian texts.
# qt6-translations-l10n: Qt's own dialogs in the window's language.
set -e
sh "$(dirname "$0")/need-packages.sh" cmake g++ make gettext googletest libgtest-dev libjpeg62-turbo-dev \
  libgif-dev libpng-dev zlib1g-dev qt6-base-dev xvfb xauth fonts-dejavu-core \
  qt6-translations-l10n
