#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs them side by side for
# the given number of seconds each:
#   image     the image loader (BMP, JPEG, PNG), then every kind of draw
#   sound     the sound loader (WAV, Ogg Vorbis), then playing and mixing
#   datafile  hiscore.dat, replay.dat and battle.dat, read by the real game
#             on the headless kit, their words played as the DJ's input (in
#             taisen the pilot's too) through a short match of the mode the
#             first byte picks: menu, battle field, console, end message,
#             result screen and back to the title
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 20 s, every target)
#
# FUZZ_BUILD_DIR (default build-fuzz) puts a run in a tree of its own, so
# that a long run goes on while the tests build theirs.
#
# Each target starts from its corpus in build-fuzz/corpus/ (kept between
# runs, so long runs add up) and from seeds made afresh from the files the
# asset generator writes to build/game/. Prints the executions of each
# target; a target that finds a fault stops, keeps the input in
# build-fuzz/findings/ and makes the script fail. Before the runs, a run of
# the image target by hand, in build-fuzz/by-hand/, must keep to its
# relative paths.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(image sound datafile)

# Inputs larger than these are not tried: the game's own files that fit are
# the seeds, and small inputs mean many more runs.
declare -A max_len=([image]=65536 [sound]=16384 [datafile]=46400)
# No input of that size needs one allocation larger than this; a header
# that claims gigabytes shows as a finding.
malloc_limit_mb=256
timeout_s=25

[ -f build/game/battle.dat ] || scripts/build.sh build
dir=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMBREL_SANITIZE=fuzzer -DTAMBREL_BENCH=OFF
fuzz=$(realpath "$dir")
game=$(realpath build/game)

# ------------------------------------------------------------------ seeds
seeds=$fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds/image" "$seeds/sound" "$seeds/datafile"
while IFS= read -r -d '' file; do
  name=${file#"$game/"}
  cp "$file" "$seeds/image/${name//\//_}"
done < <(find "$game/image" -type f \( -name '*.bmp' -o -name '*.jpg' \) -size -"${max_len[image]}"c -print0)
# The game has no PNG and only large JPEGs: the same pictures in the other
# forms the loader takes.
if command -v convert >/dev/null; then
  for name in flash shot core; do
    bmp=$game/image/$name.bmp
    [ -f "$bmp" ] || continue
    convert "$bmp" -transparent 'rgb(0,255,128)' "png32:$seeds/image/$name-alpha.png"
    convert "$bmp" -colors 16 "png8:$seeds/image/$name-palette.png"
    convert "$bmp" -colorspace Gray "$seeds/image/$name-grey.png"
    convert "$bmp" -interlace PNG "$seeds/image/$name-interlaced.png"
    convert "$bmp" -quality 60 "$seeds/image/$name.jpg"
    convert "$bmp" -interlace JPEG "$seeds/image/$name-progressive.jpg"
  done
  convert "$game/image/bg/tb_title.jpg" -resize 25% "$seeds/image/title-small.jpg"
else
  echo "fuzz: ImageMagick's convert is missing; no PNG seeds (scripts/setup.sh installs it)"
fi
find "$game/sound" -name '*.wav' -size -"${max_len[sound]}"c -exec cp {} "$seeds/sound/" \;
for name in 1b 404s bb1; do
  [ -f "$game/sound/$name.wav" ] && "$fuzz/tambrel-ogg-seed" "$game/sound/$name.wav" "$seeds/sound/$name.ogg"
done
cp "$game/hiscore.dat" "$game/replay.dat" "$game/battle.dat" "$seeds/datafile/"
# Inputs that once found a fault, kept so that every run tries them again.
for t in image sound datafile; do
  if [ -d "fuzz/regressions/$t" ]; then
    find "fuzz/regressions/$t" -maxdepth 1 -type f -exec cp {} "$seeds/$t/" \;
  fi
done

# ------------------------------------------------------------------ by hand
mkdir -p "$fuzz/logs"
# A target run by hand takes every path from the folder it starts in, though
# its inputs play in a scratch folder of its own: here a relative program,
# corpus and artifact paths, and a merge's second process. A picture too
# large for a one-megabyte allocation is the finding.
if command -v convert >/dev/null; then
  hand=$fuzz/by-hand
  rm -rf "$hand"
  mkdir -p "$hand/corpus" "$hand/merged" "$hand/findings"
  convert -size 1024x1024 xc:gray "png:$hand/corpus/large"
  (
    cd "$hand"
    ../fuzz_image -merge=1 merged corpus
    ../fuzz_image -malloc_limit_mb=1 -artifact_prefix=findings/ corpus || true
    ../fuzz_image -malloc_limit_mb=1 -exact_artifact_path=finding merged || true
  ) >"$fuzz/logs/by-hand.log" 2>&1
  if cmp -s "$hand/corpus/large" "$hand/finding" && compgen -G "$hand/findings/oom-*" >/dev/null; then
    echo "fuzz: a target run by hand took its paths from the folder it started in"
  else
    echo "fuzz: a target run by hand lost a relative path; the log is $fuzz/logs/by-hand.log"
    exit 1
  fi
else
  echo "fuzz: ImageMagick's convert is missing; no run by hand (scripts/setup.sh installs it)"
fi

# ------------------------------------------------------------------ runs
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$fuzz/corpus/$t" "$fuzz/findings/$t"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
    -malloc_limit_mb="$malloc_limit_mb" -timeout="$timeout_s" -print_final_stats=1 \
    -artifact_prefix="$fuzz/findings/$t/" "$fuzz/corpus/$t" "$seeds/$t" >"$fuzz/logs/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$fuzz/logs/$t.log" | tail -1)
  corpus=$(find "$fuzz/corpus/$t" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $t: ${runs:-?} runs in ${seconds} s, corpus $corpus inputs, no finding"
  else
    failed=1
    echo "fuzz: $t: FOUND A FAULT after ${runs:-?} runs (status $status); the input is in $fuzz/findings/$t/"
    grep -E "ERROR|SUMMARY|tambrel fuzz|runtime error" "$fuzz/logs/$t.log" | head -20
    echo "fuzz: the whole log is $fuzz/logs/$t.log"
  fi
done
exit "$failed"
