#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the game with the
# given arguments in the player's own folder,
# ${XDG_DATA_HOME:-$HOME/.local/share}/vorlassa (made if missing): saves,
# screenshots, autoexec.cfg and the editor's world live there, never in the
# checkout. The game's music is copied there when missing; a file of that
# name already there is the player's own and stays. With no such folder (no
# HOME, or one that cannot be written) the game runs in a temporary folder,
# named in one line.
# VORLASSA_RUN_EXE names a program to start instead of building one (tests).
set -euo pipefail
checkout="$(cd "$(dirname "$0")" && pwd)"
cd "$checkout"
exe="${VORLASSA_RUN_EXE:-}"
if [ -z "$exe" ]; then
  bash tools/install-deps.sh
  # Configured once; after that the build itself re-runs CMake when a
  # CMakeLists.txt changed, so a start with everything built only checks.
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLASSA_BENCH=OFF >/dev/null
  fi
  cmake --build build --target vorlassa
  exe="$checkout/build/vorlassa"
fi

base=""
if [ -n "${XDG_DATA_HOME:-}" ] && [ "${XDG_DATA_HOME#/}" != "$XDG_DATA_HOME" ]; then
  base="$XDG_DATA_HOME"
elif [ -n "${HOME:-}" ]; then
  base="$HOME/.local/share"
fi
folder=""
if [ -n "$base" ] && mkdir -p "$base/vorlassa" 2>/dev/null && [ -w "$base/vorlassa" ] && [ -x "$base/vorlassa" ]; then
  folder="$base/vorlassa"
else
  folder="$(mktemp -d "${TMPDIR:-/tmp}/vorlassa.XXXXXX")"
  if [ -n "$base" ]; then
    echo "run.sh: cannot make or write $base/vorlassa; running in the temporary folder $folder"
  else
    echo "run.sh: neither XDG_DATA_HOME nor HOME is set; running in the temporary folder $folder"
  fi
fi

for name in intro.ogg end.ogg; do
  if [ ! -e "$folder/$name" ] && [ ! -L "$folder/$name" ]; then
    cp "resources/music/$name" "$folder/.$name.tmp"
    mv -n "$folder/.$name.tmp" "$folder/$name"
    rm -f "$folder/.$name.tmp"
  fi
done

cd "$folder"
exec "$exe" "$@"
