#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the game with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLASSA_BENCH=OFF >/dev/null
cmake --build build --target vorlassa
exec ./build/vorlassa "$@"
