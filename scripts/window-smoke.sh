#!/usr/bin/env bash
# Starts the real game under Xvfb, finds its window, presses Space, checks
# that the screenshot is not all black, holds Escape and checks the exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT

source scripts/xvfb-common.sh
start_xvfb

cd "$build/game"
SDL_AUDIODRIVER=dummy "$build/tambrel" >"$work/game.log" 2>&1 &
game=$!

find_game_window window-smoke "$work/game.log"

sleep 1
xdotool key --window "$window" space
sleep 1
import -window root "$work/shot.png"
mean=$(convert "$work/shot.png" -colorspace Gray -format '%[fx:mean]' info:)
echo "window-smoke: screenshot mean brightness $mean"
awk -v m="$mean" 'BEGIN { exit !(m > 0.01) }' || { echo "window-smoke: the picture is all black"; exit 1; }

xdotool keydown --window "$window" Escape
status=0
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
xdotool keyup Escape 2>/dev/null || true
if kill -0 "$game" 2>/dev/null; then
  echo "window-smoke: the game did not exit on Escape"; kill "$game"; exit 1
fi
wait "$game" || status=$?
[ "$status" -eq 0 ] || { echo "window-smoke: exit code $status"; cat "$work/game.log"; exit 1; }
echo "window-smoke: passed"
