#!/usr/bin/env bash
# Starts the real game under Xvfb, finds its window, presses Space, checks
# that the screenshot is not all black, holds Escape and checks the exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 2

cd "$build/game"
SDL_AUDIODRIVER=dummy "$build/tambrel" >"$work/game.log" 2>&1 &
game=$!

window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Tambrel$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "window-smoke: no window titled Tambrel"; cat "$work/game.log"; exit 1; }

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
