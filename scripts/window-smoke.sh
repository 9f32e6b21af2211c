#!/usr/bin/env bash
# Smoke tests of the real window, each under an Xvfb of its own:
# 1. start the game, find its window, press Space, check that the screenshot
#    is not all black, hold Escape and check the exit code;
# 2. start the game, begin a match, then end the X server under it (as a
#    crashed server or a dropped forwarded display would) and check that the
#    game ends at once, quietly, with a non-zero status and no abort;
# 3. start the game in a folder whose hiscore.dat is a pipe with no writer,
#    and check that its window opens and Escape still ends it with 0.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
xvfb=
trap 'rm -rf "$work"; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true' EXIT

# The game should be gone within a second of losing its display; the bound
# is generous because the machine is shared.
display_loss_limit_s=5

source scripts/xvfb-common.sh

# Starts the game in the given folder (default: the build's game folder).
start_game() {
  local folder=${1:-$build/game}
  (cd "$folder" && SDL_AUDIODRIVER=dummy exec "$build/tambrel") >"$work/game.log" 2>&1 &
  game=$!
  find_game_window window-smoke "$work/game.log"
}

# Holds Escape and checks that the game ends with 0 within ten seconds, then
# ends the X server.
quit_with_escape() {
  xdotool keydown --window "$window" Escape
  local status=0
  for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  xdotool keyup Escape 2>/dev/null || true
  if kill -0 "$game" 2>/dev/null; then
    echo "window-smoke: the game did not exit on Escape"; kill -KILL "$game"; cat "$work/game.log"; exit 1
  fi
  wait "$game" || status=$?
  [ "$status" -eq 0 ] || { echo "window-smoke: exit code $status"; cat "$work/game.log"; exit 1; }
  kill "$xvfb" 2>/dev/null || true
  xvfb=
}

# ------------------------------------------------------------ picture and exit
start_xvfb
start_game
sleep 1
xdotool key --window "$window" space
sleep 1
import -window root "$work/shot.png"
mean=$(convert "$work/shot.png" -colorspace Gray -format '%[fx:mean]' info:)
echo "window-smoke: screenshot mean brightness $mean"
awk -v m="$mean" 'BEGIN { exit !(m > 0.01) }' || { echo "window-smoke: the picture is all black"; exit 1; }

quit_with_escape

# ------------------------------------------------------------ losing the display
start_xvfb
start_game
sleep 1
xdotool key --window "$window" space  # the menu
sleep 0.5
xdotool key --window "$window" z      # a match, with the music playing
sleep 1
lost=$(date +%s%N)
{ kill -KILL "$xvfb"; wait "$xvfb"; } 2>/dev/null || true
xvfb=
status=0
for _ in $(seq $((display_loss_limit_s * 20))); do kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$game" 2>/dev/null; then
  echo "window-smoke: the game still runs ${display_loss_limit_s} s after losing its display"
  kill -KILL "$game"; cat "$work/game.log"; exit 1
fi
wait "$game" || status=$?
took_ms=$((($(date +%s%N) - lost) / 1000000))
echo "window-smoke: the game ended ${took_ms} ms after losing its display, status $status"
if [ "$status" -eq 0 ] || [ "$status" -ge 128 ]; then
  echo "window-smoke: expected a non-zero status from the game itself, not $status"; cat "$work/game.log"; exit 1
fi
if grep -q "terminate called" "$work/game.log"; then
  echo "window-smoke: the game aborted"; cat "$work/game.log"; exit 1
fi

# ------------------------------------------------------------ a pipe for hiscore.dat
# Opening a pipe with no writer for reading would wait for ever; the game
# must take it as an unreadable file and go on.
start_xvfb
cp -r "$build/game" "$work/piped"
rm -f "$work/piped/hiscore.dat"
mkfifo "$work/piped/hiscore.dat"
start_game "$work/piped"
sleep 1
quit_with_escape
[ -p "$work/piped/hiscore.dat" ] || { echo "window-smoke: the pipe for hiscore.dat was replaced"; exit 1; }
echo "window-smoke: a pipe for hiscore.dat: the window opened and Escape ended the game"

echo "window-smoke: passed"
