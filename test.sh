#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and end-to-end
# tests, then the unit tests again under address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
# Each stage's start and the end are stamped, so a slow run shows where its time goes.
stage() { echo "== $1: $(date -u +%H:%M:%S)"; }
stage "install"
bash tools/install-deps.sh
jobs=$(nproc)

export SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null

# A cold build spends most of its time compiling: the project's sources are
# compiled a few to a unit, and the tests' own sources (one large unit per
# folder, code that runs once) at -O1; the project code stays at -O3.
stage "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLASSA_UNITY_BATCH=8 -DVORLASSA_TEST_OPTIMIZE=-O1
cmake --build build -j "$jobs"
# Tests that need a GL context get one from a virtual X server; REQUIRE_GL makes
# them fail rather than skip when it is missing. The server must not reset
# when its last client leaves (-noreset): a reset drops the clients still
# connecting, and the test programs connect and leave at any moment.
stage "unit tests"
REQUIRE_GL=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build --output-on-failure -j "$jobs" -L unit
# The end-to-end runs drive real windows with xdotool on one display, and
# software GL makes each frame costly: two at a time keeps their key presses
# and timing reliable. On a machine with few cores a run's aim can still miss
# when the other run takes the processor at the wrong moment, so a failed run
# gets one more try; one that fails twice fails the build.
stage "end-to-end runs"
REQUIRE_GL=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build --output-on-failure -j 2 -L e2e --repeat until-pass:2
stage "benchmarks"
if [ -x build/bench/vorlassa_bench ]; then
  # A short run only proves the benchmarks work; real measurements are run by hand.
  build/bench/vorlassa_bench --benchmark_min_time=0.01 >/dev/null
fi

# The sanitizer build is for the unit tests: the end-to-end runs, benchmarks and
# asset generators were built and run above. It is built from scratch more
# often than edited, so its project sources are compiled a few to a unit, and
# its debug information is line tables only (-g1): the sanitizers' reports
# still name file and line, and compiling and linking take far less. Each
# test program runs once as a whole there (the pass above ran every test in a
# process of its own), which spares the sanitizers' start-up per test.
stage "sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLASSA_SANITIZE=ON -DVORLASSA_E2E=OFF \
  -DVORLASSA_BENCH=OFF -DVORLASSA_TOOLS=OFF -DVORLASSA_UNITY_BATCH=8 -DVORLASSA_TEST_PER_PROGRAM=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
cmake --build build-asan -j "$jobs"
stage "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
stage "done"
