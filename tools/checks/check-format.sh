#!/usr/bin/env bash
# Checks that every C++ file is laid out as .clang-format says, and names each one that is not.
# `clang-format -i FILE` lays a file out so.
#
#   tools/checks/check-format.sh [FOLDER]      (default: this repository)
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
# The version matters: another clang-format may lay the same code out otherwise.
format=clang-format-14
command -v "$format" >/dev/null || { echo "check-format.sh: $format not found (Debian package clang-format-14)" >&2; exit 2; }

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
