#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need (clang
# and its sanitizer and fuzzer runtimes for the fuzz targets), where they are
# missing. Safe to run again: with everything present it does nothing.
set -euo pipefail
packages=(g++ cmake make pkg-config
  libsdl2-dev libx11-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libvorbis-dev libogg-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick
  clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
