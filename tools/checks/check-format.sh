#!/usr/bin/env bash
# Checks that every C++ file is laid out as .clang-format says, and names each one that is not.
# `clang-format-14 -i FILE` lays a file out so. Without clang-format 14 it says so and skips.
#
#   tools/checks/check-format.sh [FOLDER]      (default: this repository)
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
# The version matters: another clang-format may lay the same code out otherwise.
major=14

# The major version of a clang-format on PATH, or nothing.
major_of() {
  local text
  text=$("$1" --version 2>/dev/null) || true
  sed -n 's/.*clang-format version \([0-9]*\).*/\1/p' <<<"$text"
}

format=
if command -v "clang-format-$major" >/dev/null; then
  format=clang-format-$major
elif command -v clang-format >/dev/null && [ "$(major_of clang-format)" = "$major" ]; then
  format=clang-format
fi
if [ -z "$format" ]; then
  found="as clang-format-$major or clang-format"
  if command -v clang-format >/dev/null; then
    found="clang-format here is version $(major_of clang-format)"
    [ "$found" != "clang-format here is version " ] || found="clang-format here is of no known version"
  fi
  echo "check-format.sh: skipped, no clang-format of version $major on PATH ($found; Debian package clang-format-$major)"
  exit 0
fi

mapfile -t files < <(find . \( -name build -o -name node_modules -o -name .git \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
[ "${#files[@]}" -gt 0 ] || { echo "No C++ files here."; exit 0; }
mapfile -t unformatted < <("$format" --style=file --dry-run "${files[@]}" 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ "${#unformatted[@]}" -gt 0 ]; then
  for file in "${unformatted[@]}"; do
    echo "$file: not laid out as .clang-format says ($format -i $file)" >&2
  done
  exit 1
fi
echo "Every C++ file is laid out as .clang-format says."
