#!/usr/bin/env bash
# Measures what each crafted picture or sound of tools/crafted/ costs the
# game's start: a copy of the game folder with the file in place of one
# asset of its kind, then in place of every asset of its kind, started by
# the headless driver for 300 frames (all pictures and sounds load before
# the first). Prints a table of the exit status, the seconds and the peak
# resident memory of each start, the clean folder's first.
#
#   scripts/crafted-starts.sh [NAME...]      (default: every crafted file)
#
# BUILD (default build) is the tree that makes the files and the game's
# folder; HEADLESS (default $BUILD/tambrel-headless) is the driver that is
# started, so that an older build's driver gives the "before" column with
# the same files. RUNS (default 1) starts each folder that many times and
# keeps the fastest; LIMIT (default 600) stops a start after that many
# seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
runs=${RUNS:-1}
limit=${LIMIT:-600}

scripts/setup.sh all >/dev/null
cmake -S . -B "$build" -DTAMBREL_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target tambrel-crafted tambrel-headless assets >/dev/null
headless=$(realpath "${HEADLESS:-$build/tambrel-headless}")
crafted=$(realpath "$build/tambrel-crafted")
game=$(realpath "$build/game")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "status seconds peak-MB" of the fastest of $runs starts in folder $1.
start() {
  local best="" status seconds kb
  for _ in $(seq "$runs"); do
    status=0
    /usr/bin/time -o "$work/time" -f "%e %M" timeout "$limit" \
      "$headless" --workdir "$1" --frames 300 >/dev/null 2>"$work/err" || status=$?
    read -r seconds kb < <(tail -n 1 "$work/time")
    if [ -z "$best" ] || awk "BEGIN { exit !($seconds < ${best#* }) }" </dev/null; then
      best="$status $seconds $((kb / 1024))"
    fi
  done
  local s=${best%% *}
  case $s in
    0) s=0 ;;
    124) s="stopped after ${limit} s" ;;
    1[2-9][0-9]) s="killed by $(kill -l $((s - 128)))" ;;
  esac
  local rest=${best#* }
  echo "$s | ${rest% *} s | ${rest#* } MB |"
}

# A fresh copy of the game folder.
fresh() {
  rm -rf "$work/game"
  cp -r "$game" "$work/game"
}

echo "| file | in place of | status | time | peak RSS |"
echo "|---|---|---|---|---|"
fresh
echo "| (none) | | $(start "$work/game")"

names=("$@")
if ((${#names[@]} == 0)); then
  mapfile -t names < <("$crafted" --list | cut -f1)
fi
for name in "${names[@]}"; do
  kind=$("$crafted" --list | awk -F'\t' -v n="$name" '$1 == n { print $2 }')
  [ -n "$kind" ] || { echo "crafted-starts: no crafted file named $name" >&2; exit 2; }
  "$crafted" "$name" "$work/$name"
  if [ "$kind" = sound ]; then
    one=sound/1b.wav
    mapfile -t every < <(cd "$work/game" && find sound -type f | sort)
  else
    one=image/bg/tb_title.jpg
    mapfile -t every < <(cd "$work/game" && find image -type f | sort)
  fi
  fresh
  cp "$work/$name" "$work/game/$one"
  echo "| $name ($(stat -c %s "$work/$name") B) | $one | $(start "$work/game")"
  fresh
  for asset in "${every[@]}"; do cp "$work/$name" "$work/game/$asset"; done
  echo "| $name | all ${#every[@]} ${kind}s | $(start "$work/game")"
done
