# Shared by the scripts that run the real game in a window under Xvfb.
# Sourced after `work` (a scratch folder) is set; the caller's EXIT trap
# kills "$xvfb".

# Starts Xvfb on a free-looking display and points DISPLAY at it; its one
# screen is $1 (WIDTHxHEIGHTxDEPTH), by default 1280x800x24.
start_xvfb() {
  local display=:$((90 + RANDOM % 100)) screen=${1:-1280x800x24}
  Xvfb "$display" -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 2
}

# Sets `window` to the game's window, or prints why not (with the log
# given) and exits.
find_game_window() {
  local who=$1 log=$2
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Tambrel$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "$who: no window titled Tambrel"; cat "$log"; exit 1; }
}
