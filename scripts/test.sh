#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the test suite, the
# same suite under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded
# tests under ThreadSanitizer, a smoke test of the real window, and short
# runs of the soak (under the same sanitizers), the crash test of the saves
# and the fuzz targets. README.md says how to run the last three for longer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh all
jobs=$(nproc)

echo "== build and test"
# build/ may have been set up by scripts/play.sh for the game alone.
scripts/build.sh build -DTAMBREL_TESTS=ON
(cd build && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBREL_SANITIZE=address+undefined -DTAMBREL_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

echo "== ThreadSanitizer (the sequencer's and the timer's threads)"
scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBREL_SANITIZE=thread -DTAMBREL_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R 'Threaded')

echo "== the real window"
scripts/window-smoke.sh build

# Seed 1 begins a match of every mode within these frames and reaches every
# end of a match the soak counts (it fails when one is never reached).
echo "== soak, under AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/tambrel-soak --frames 60000 --seed 1

echo "== crash test of the saves"
build/tambrel-crashtest --trials 12 --jobs 4

echo "== fuzz targets, a short run each"
scripts/fuzz.sh 15
