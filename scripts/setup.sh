#!/usr/bin/env bash
# Installs the Debian packages that are missing, for one of two purposes:
#
#   scripts/setup.sh game   what building and playing the game needs
#   scripts/setup.sh all    that and what the tests need (the default)
#
# Safe to run again: with everything present it asks dpkg once and does
# nothing else (no package list update), so a play with nothing to install
# starts at once.
set -euo pipefail

# The compiler and build tools; SDL2, and X11, which the platform layer links
# directly; the picture codecs (PNG needs zlib) and Ogg Vorbis. The asset
# generator needs nothing more.
game_packages=(g++ cmake make pkg-config
  libsdl2-dev libx11-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libvorbis-dev libogg-dev)
# GoogleTest and Google Benchmark; Xvfb and the X tools and ImageMagick for
# the runs of the real window; clang and its sanitizer and fuzzer runtimes
# for the fuzz targets; GNU time for the start-up measurements.
test_packages=(libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick
  clang libclang-rt-dev time)

case ${1:-all} in
  game) packages=("${game_packages[@]}") ;;
  all) packages=("${game_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [game|all]" >&2; exit 2 ;;
esac

# dpkg-query fails when any name is unknown to it; the names it does know
# are still listed.
declare -A installed=()
while read -r status name; do
  if [ "$status" = installed ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
