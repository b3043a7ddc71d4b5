#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Quick when everything is already there: apt is only touched for what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev
  libflac-dev libvorbis-dev libogg-dev libjpeg-dev libpng-dev zlib1g-dev
  libfftw3-dev librubberband-dev libexpat1-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils
  xdg-utils
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  # The session test and the live benchmark: the real program on PulseAudio's
  # null sink through ALSA's PulseAudio plugin, its library encoded by ffmpeg.
  pulseaudio libasound2-plugins ffmpeg
)
# make fuzz builds with clang and its libFuzzer runtime.
if [ "${1:-}" = fuzz ]; then packages+=(clang libclang-rt-14-dev); fi
# scripts/make_fonts.py (run by hand, once per font update) merges with fonttools.
if [ "${1:-}" = fonts ]; then packages+=(python3-fonttools); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
