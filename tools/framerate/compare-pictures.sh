#!/usr/bin/env bash
# Builds the program at two revisions, draws the same busy scenes with each (real clicks under a
# private X server, pictures that depend only on the clicks) and fails unless every pixel of
# every picture agrees. For checking that a change meant to save time draws exactly as before.
#
#   tools/framerate/compare-pictures.sh BEFORE [AFTER]
#
# BEFORE and AFTER are git revisions; without AFTER, the working tree as it is.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BEFORE [AFTER]" >&2; exit 2; }
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=$(mktemp -d /tmp/corvane-pictures-XXXXXX)
trap 'rm -rf "$work"' EXIT

# build FOLDER SOURCE TARGET...: a Release build of SOURCE in FOLDER.
build() {
  local folder=$1 source=$2
  shift 2
  cmake -S "$source" -B "$folder" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF >"$folder.log" 2>&1 &&
    cmake --build "$folder" -j2 --target "$@" >>"$folder.log" 2>&1 || { cat "$folder.log" >&2; exit 1; }
}

# checkout REVISION FOLDER
checkout() {
  mkdir -p "$2"
  git -C "$root" archive "$1" | tar -x -C "$2"
}

echo "Building $1 and ${2:-the working tree}"
checkout "$1" "$work/before-src"
build "$work/before" "$work/before-src" corvane
after_src=$root
if [ $# -ge 2 ]; then
  checkout "$2" "$work/after-src"
  after_src=$work/after-src
fi
build "$work/after" "$after_src" corvane corvane_framerate

# Both programs are driven by the same tool, with the same images.
for side in before after; do
  echo "Drawing the scenes with the $side program"
  CORVANE_EXE=$work/$side/corvane "$work/after/tools/framerate/corvane_framerate" \
    --agents 0,2000 --obstacles 20 --readings 1 --shots "$work/$side-pictures" >/dev/null
done

status=0
for picture in "$work"/before-pictures/*.ppm; do
  name=$(basename "$picture")
  differing=$(compare -metric AE "$picture" "$work/after-pictures/$name" null: 2>&1 || true)
  echo "$name: $differing pixels differ"
  [ "$differing" = "0" ] || status=1
done
[ $status -eq 0 ] && echo "Every picture is identical." || echo "Pictures differ." >&2
exit $status
