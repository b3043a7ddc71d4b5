#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers with clang, ASan and UBSan:
#   tests/fuzz/build.sh [output folder]     (default: build-fuzz)
# then run e.g.  build-fuzz/fuzz_id3 -max_total_time=120
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-fuzz}
mkdir -p "$out"

cxx=${CXX:-clang++}
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
defs=(-DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_FLAC=1
      -DJUCE_USE_OGGVORBIS=1 -DJUCE_USE_MP3AUDIOFORMAT=1 -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0
      -DJUCE_MODULE_AVAILABLE_juce_core=1 -DJUCE_MODULE_AVAILABLE_juce_audio_basics=1
      -DJUCE_MODULE_AVAILABLE_juce_audio_formats=1 -DLINUX=1 -DNDEBUG=1)
pkgs="flac vorbis vorbisfile vorbisenc ogg zlib libavformat libavcodec libswresample libavutil"
common=(-std=c++20 -O1 -g "${defs[@]}" -I"$root" -I/usr/share/juce/modules $(pkg-config --cflags $pkgs))
flags=("${common[@]}" "${sanitize[@]}")
# JUCE's MP3 decoder (which indexes past its sample array) is no longer
# reached: MP3 goes through FFmpeg, so JUCE gets UBSan as well.
juceflags=("${common[@]}" "${sanitize[@]}")

objects=()
for module in juce_core juce_audio_basics juce_audio_formats; do
  object="$out/$module.o"
  [ -f "$object" ] || "$cxx" "${juceflags[@]}" -w -c "/usr/share/juce/modules/$module/$module.cpp" -o "$object" &
  objects+=("$object")
done
for source in Track Id3 ContainerTags FileTags Decode FfmpegAudioFormat; do
  object="$out/intake_$source.o"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$root/intake/$source.cpp" -o "$object" &
  objects+=("$object")
done
wait

for target in "$root"/tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$target" .cpp)
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$target" "${objects[@]}" -o "$out/$name" \
    $(pkg-config --libs $pkgs) -lpthread -ldl &
done
wait
echo "fuzz targets in $out"
