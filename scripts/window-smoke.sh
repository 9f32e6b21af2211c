#!/usr/bin/env bash
# Smoke tests of the real window, each under an Xvfb of its own:
# 1. start the game, find its window, check that it opened at 2x (960x544)
#    on a 1280x800 screen, press Space, check that the screenshot is not all
#    black, hold Escape and check the exit code; then on a 640x480 screen,
#    where 2x would run past the edges, check that it opened at 1x (480x272)
#    and lies wholly on the screen;
# 2. start the game, begin a match, then end the X server under it (as a
#    crashed server or a dropped forwarded display would) and check that the
#    game ends at once, quietly, with a non-zero status and no abort;
# 3. start the game from folders other than its own (the repository's root,
#    an empty folder through a link to the program) and check that it finds
#    its folder: the title picture shows, and Escape quits with 0;
# 4. start a copy of the program that has no game folder beside it and check
#    that it says so in one line on stderr, runs on, and quits with 0;
# 5. start the game in a folder whose hiscore.dat is a pipe with no writer,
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

# Starts program $2 from folder $1 with its output in $work/$3.log; sets
# `game`, `window` and `log`.
start_game_from() {
  local folder=$1 program=$2
  log=$work/$3.log
  (cd "$folder" && SDL_AUDIODRIVER=dummy exec "$program") >"$log" 2>&1 &
  game=$!
  find_game_window "window-smoke: $3" "$log"
}

# Ends the X server of the section that is over.
stop_xvfb() {
  kill "$xvfb" 2>/dev/null || true
  xvfb=
}

# Prints the mean brightness (0 to 1) of the whole screen.
screen_brightness() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -colorspace Gray -format '%[fx:mean]' info:
}

# Holds Escape in the game's window; fails unless the game then ends with 0.
quit_with_escape() {
  local who=$1 status=0
  xdotool keydown --window "$window" Escape
  for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  xdotool keyup Escape 2>/dev/null || true
  if kill -0 "$game" 2>/dev/null; then
    echo "window-smoke: $who: the game did not exit on Escape"; kill -KILL "$game"; cat "$log"; exit 1
  fi
  wait "$game" || status=$?
  [ "$status" -eq 0 ] || { echo "window-smoke: $who: exit code $status"; cat "$log"; exit 1; }
}

# Prints the left, top, width and height of the window xwininfo's options
# name.
window_geometry() {
  xwininfo "$@" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

# Fails unless the game's window is $2 (WIDTHxHEIGHT) and lies wholly on
# the screen.
expect_window_size() {
  local who=$1 want=$2 x y w h sw sh
  read -r x y w h < <(window_geometry -id "$window")
  read -r _ _ sw sh < <(window_geometry -root)
  echo "window-smoke: $who: a ${w}x${h} window at $x,$y on a ${sw}x${sh} screen"
  if [ "${w}x${h}" != "$want" ]; then
    echo "window-smoke: $who: expected a $want window"; kill "$game"; cat "$log"; exit 1
  fi
  if ((x < 0 || y < 0 || x + w > sw || y + h > sh)); then
    echo "window-smoke: $who: the window runs past the screen's edges"; kill "$game"; cat "$log"; exit 1
  fi
}

# The title picture: brighter than the stars alone on black.
title_brightness_min=0.01

# Fails unless the screen is brighter than the stars alone.
expect_picture() {
  local who=$1 mean
  mean=$(screen_brightness)
  echo "window-smoke: $who: screenshot mean brightness $mean"
  if ! awk -v m="$mean" -v min="$title_brightness_min" 'BEGIN { exit !(m > min) }'; then
    echo "window-smoke: $who: no picture"; kill "$game"; cat "$log"; exit 1
  fi
}

# Starts program $2 from folder $1 (named $3) and checks that the title
# picture shows, that nothing was said about the game folder, and that
# Escape quits with 0.
expect_game_folder_found() {
  local who=$3
  start_game_from "$1" "$2" "$who"
  sleep 1
  expect_picture "$who"
  quit_with_escape "$who"
  if grep -q "game folder" "$log"; then
    echo "window-smoke: $who: the game did not find its folder"; cat "$log"; exit 1
  fi
}

# ------------------------------------------------------------ picture and exit
start_xvfb
start_game_from "$build/game" "$build/tambrel" picture
sleep 1
expect_window_size picture 960x544
xdotool key --window "$window" space
sleep 1
expect_picture picture
quit_with_escape picture
stop_xvfb

start_xvfb 640x480x24
start_game_from "$build/game" "$build/tambrel" small-screen
sleep 1
expect_window_size small-screen 480x272
expect_picture small-screen
quit_with_escape small-screen
stop_xvfb

# ------------------------------------------------------------ losing the display
start_xvfb
start_game_from "$build/game" "$build/tambrel" display-lost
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
  kill -KILL "$game"; cat "$log"; exit 1
fi
wait "$game" || status=$?
took_ms=$((($(date +%s%N) - lost) / 1000000))
echo "window-smoke: the game ended ${took_ms} ms after losing its display, status $status"
if [ "$status" -eq 0 ] || [ "$status" -ge 128 ]; then
  echo "window-smoke: expected a non-zero status from the game itself, not $status"; cat "$log"; exit 1
fi
if grep -q "terminate called" "$log"; then
  echo "window-smoke: the game aborted"; cat "$log"; exit 1
fi

# ------------------------------------------------------------ the game folder, found from elsewhere
start_xvfb
expect_game_folder_found "$PWD" "$build/tambrel" from-the-repository
mkdir -p "$work/empty" "$work/links"
ln -s "$build/tambrel" "$work/links/tambrel"
expect_game_folder_found "$work/empty" "$work/links/tambrel" through-a-link
stop_xvfb

# ------------------------------------------------------------ no game folder
start_xvfb
mkdir -p "$work/alone" "$work/nowhere"
cp "$build/tambrel" "$work/alone/tambrel"
start_game_from "$work/nowhere" "$work/alone/tambrel" no-game-folder
sleep 1
mean=$(screen_brightness)
echo "window-smoke: no-game-folder: screenshot mean brightness $mean"
# The blind picture must fail the picture check, or that check proves nothing.
if ! awk -v m="$mean" -v min="$title_brightness_min" 'BEGIN { exit !(m <= min) }'; then
  echo "window-smoke: no-game-folder: a picture shows without the game folder"; kill "$game"; exit 1
fi
quit_with_escape no-game-folder
said=$(grep "game folder" "$log" || true)
expected="Tambrel: no game folder (tried $(realpath "$work/nowhere") and $(realpath "$work/alone")/game); pictures and sounds will be missing"
if [ "$said" != "$expected" ]; then
  echo "window-smoke: no-game-folder: expected the one line"
  echo "  $expected"
  echo "but the game said:"; cat "$log"; exit 1
fi
stop_xvfb

# ------------------------------------------------------------ a pipe for hiscore.dat
# Opening a pipe with no writer for reading would wait for ever; the game
# must take it as an unreadable file and go on.
start_xvfb
cp -r "$build/game" "$work/piped"
rm -f "$work/piped/hiscore.dat"
mkfifo "$work/piped/hiscore.dat"
start_game_from "$work/piped" "$build/tambrel" piped-hiscore
sleep 1
quit_with_escape piped-hiscore
[ -p "$work/piped/hiscore.dat" ] || { echo "window-smoke: the pipe for hiscore.dat was replaced"; exit 1; }
echo "window-smoke: piped-hiscore: the window opened and Escape ended the game"
stop_xvfb

echo "window-smoke: passed"
