#!/usr/bin/env bash
# Times the frames the real window shows with the battle field at its
# fullest: starts Xvfb, runs build/tambrel-frametimes in a copy of the game
# folder, chooses shooting_lp from the title with the keyboard, lets the
# full field run for the given seconds and ends the game with Escape.
#   scripts/frametimes.sh [build] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-25}
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 2

cp -r "$build/game" "$work/game"
SDL_AUDIODRIVER=dummy "$build/tambrel-frametimes" --workdir "$work/game" --seconds "$seconds" \
  --intervals "$work/intervals.txt" ${FRAMETIMES_ARGS:-} >"$work/out.txt" 2>"$work/err.txt" &
game=$!

window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Tambrel$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "frametimes: no window titled Tambrel"; cat "$work/err.txt"; exit 1; }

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
