#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in its working folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
cd build/game
exec ../tambrel
