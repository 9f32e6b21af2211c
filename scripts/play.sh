#!/usr/bin/env bash
# Installs what the game needs where missing, builds the game and its
# assets (not the tests), and starts the game, which finds its folder
# (build/game) by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh game
# A new build/ is set up for the game alone. One already set up, by an
# earlier play or by the tests, is kept as it is: it holds the game either
# way, and the build below configures it again by itself if the CMake files
# changed. Switching it to the game alone would only cost this run and the
# next test run a configure each.
if [ ! -f build/Makefile ] && [ ! -f build/build.ninja ]; then
  cmake -S . -B build -DTAMBREL_TESTS=OFF >/dev/null
fi
cmake --build build -j "$(nproc)" --target assets
exec build/tambrel
