#!/usr/bin/env bash
# Copies the program's TrueType fonts into resources/font from the Debian
# package fonts-liberation2 (Liberation Sans 2.1.5, SIL OFL 1.1; the licence
# is resources/font/LiberationSans-OFL.txt). The package is downloaded and
# unpacked in a temporary folder, not installed; the game embeds the copies
# and never reads a system font folder. Run by hand from the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
PACKAGE=fonts-liberation2
FACES=(LiberationSans-Regular.ttf LiberationSans-Bold.ttf)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download "$PACKAGE")
dpkg-deb -x "$work"/"$PACKAGE"_*.deb "$work/root"
for face in "${FACES[@]}"; do
  cp "$work/root/usr/share/fonts/truetype/liberation2/$face" "resources/font/$face"
done
dpkg-deb -f "$work"/"$PACKAGE"_*.deb Version
