#!/usr/bin/env bash
# Configures and builds into the given folder (default build/) with extra
# CMake arguments passed through.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
