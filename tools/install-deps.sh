#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests use.
# fonts-liberation is the font generator's source (tools/fontgen); the game's
# own TrueType fonts are built in (tools/copy-fonts.sh brings them from
# fonts-liberation2 without installing it).
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld
  libsdl2-dev libepoxy-dev libbox2d-dev libopenal-dev libopenal1
  libvorbis-dev libogg-dev libsdl2-image-dev libsdl2-ttf-dev fonts-liberation libfreetype-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils libgl1-mesa-dri libglx-mesa0 mesa-utils
)
# One dpkg-query for the whole list: a start of the game with everything
# installed spends a fraction of a second here, not one process per package.
# A package dpkg has never heard of is left out of its answer, so it counts
# as missing too. The status is "selection flag state": a package whose
# state is "ok installed" is there, whatever is selected for it (a held
# package reads "hold ok installed"); removed, purged, half-installed or
# unpacked ones are not.
declare -A installed=()
while read -r name status; do
  case "$status" in
    *" ok installed") installed[$name]=1 ;;
  esac
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
