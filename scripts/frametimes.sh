#!/usr/bin/env bash
# Times the frames the real window shows with the battle field at its
# fullest: builds what it needs, starts Xvfb, runs build/tambrel-frametimes
# in a copy of the game folder, chooses shooting_lp from the title with the
# keyboard, lets the full field run for the given seconds and ends the game
# with Escape.
#   scripts/frametimes.sh [build] [seconds]
# FRAMETIMES_ARGS passes further options to the tool (--intervals FILE,
# --no-fill).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
seconds=${2:-25}

# The timer is a test tool, and Xvfb and xdotool are test packages: a build/
# that scripts/play.sh set up for the game alone has neither. The tools are
# turned on as scripts/test.sh does, but only the timer and the game's folder
# are built; play.sh keeps using the folder as it finds it.
scripts/setup.sh all
cmake -S . -B "$dir" -DTAMBREL_TESTS=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target tambrel-frametimes assets
build=$(realpath "$dir")
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT

source scripts/xvfb-common.sh
start_xvfb

cp -r "$build/game" "$work/game"
# shellcheck disable=SC2086  # extra options, split on purpose
SDL_AUDIODRIVER=dummy "$build/tambrel-frametimes" --workdir "$work/game" --seconds "$seconds" \
  ${FRAMETIMES_ARGS:-} >"$work/out.txt" 2>"$work/err.txt" &
game=$!

find_game_window frametimes "$work/err.txt"

sleep 1
for key in space Right space; do
  xdotool key --window "$window" "$key"
  sleep 0.5
done
sleep "$((seconds + 3))"
xdotool keydown --window "$window" Escape
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
xdotool keyup Escape 2>/dev/null || true
if kill -0 "$game" 2>/dev/null; then
  echo "frametimes: the game did not exit on Escape"; kill "$game"; exit 1
fi
status=0
wait "$game" || status=$?
cat "$work/out.txt"
[ "$status" -eq 0 ] || { echo "frametimes: exit code $status"; cat "$work/err.txt"; exit 1; }
