#!/usr/bin/env bash
# Pictures of every view from a base revision (default: main) and from this
# working tree, compared pixel by pixel: the mean channel difference of each
# picture must stay under 2. Writes build/pictures/views/{before,after}.
#   scripts/view_pictures.sh [base-revision]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
base=${1:-main}
jobs=${JOBS:-5}
build=$root/build
before_src=$build/pictures-base/src
before_build=$build/pictures-base/build
out=$build/pictures/views

# The base revision's sources with this tree's picture tool dropped in: the
# tool uses only what the views offered before.
# (extracted again only when the base moved, so that a second run rebuilds little)
revision=$(git rev-parse "$base")
mkdir -p "$before_build" "$out"
if [ "$(cat "$before_src/.revision" 2>/dev/null)" != "$revision" ]; then
  rm -rf "$before_src"
  mkdir -p "$before_src"
  git archive "$base" | tar -x -C "$before_src"
  echo "$revision" > "$before_src/.revision"
fi
cp -r "$root/tools" "$before_src/"
cp "$root/cmake/Pictures.cmake" "$before_src/cmake/"
if ! grep -q 'cmake/Pictures.cmake' "$before_src/CMakeLists.txt"; then
  printf '\nif(TARGET corandel_core)\n  include(cmake/Pictures.cmake)\nendif()\n' >> "$before_src/CMakeLists.txt"
fi
[ -d "$before_src/resources" ] || cp -r "$root/resources" "$before_src/"

export CCACHE_NOHASHDIR=true
CCACHE_BASEDIR=$before_src cmake -S "$before_src" -B "$before_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$before_build.configure.log" 2>&1 \
  || { cat "$before_build.configure.log"; exit 1; }
CCACHE_BASEDIR=$before_src cmake --build "$before_build" -j"$jobs" --target corandel_pictures > "$before_build.log" 2>&1 \
  || { tail -40 "$before_build.log"; exit 1; }
CCACHE_BASEDIR=$root cmake --build "$build" -j"$jobs" --target corandel_pictures

rm -rf "$out/before" "$out/after"
xvfb-run -a "$before_build/corandel_pictures" render "$out/before" > /dev/null
xvfb-run -a "$build/corandel_pictures" render "$out/after" > /dev/null
"$build/corandel_pictures" compare "$out/before" "$out/after"
