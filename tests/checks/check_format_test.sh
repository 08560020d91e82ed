#!/usr/bin/env bash
# The format check on a small tree laid out by the repository's .clang-format: it passes the tree
# as it is, and fails naming only the file that a case lays out otherwise.
set -euo pipefail
here=$(realpath "$(dirname "$0")")
check=$here/../../tools/checks/check-format.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree of two files laid out as .clang-format says.
base_tree() {
  local tree=$1
  mkdir -p "$tree/world" "$tree/app"
  cp "$here/../../.clang-format" "$tree/"
  printf '#pragma once\n\nstruct Agente {\n    float x, y;\n};\n' >"$tree/world/agente.h"
  printf '#include "app/mouse.h"\n\n#include "world/agente.h"\n\nint Twice(int n) { return 2 * n; }\n' \
    >"$tree/app/mouse.cpp"
}

# name | file rewritten | its text | "pass" or the file the check must name
cases=(
  'laid out as it says|app/mouse.cpp|#include "app/mouse.h"\n\n#include "world/agente.h"\n\nint Twice(int n) { return 2 * n; }|pass'
  'indented by two|world/agente.h|#pragma once\n\nstruct Agente {\n  float x, y;\n};|world/agente.h'
  'includes out of order|app/mouse.cpp|#include "world/agente.h"\n#include "app/mouse.h"\n\nint Twice(int n) { return 2 * n; }|app/mouse.cpp'
  'line past 100 columns|app/mouse.cpp|int Twice(int n) { return n + n + n + n + n + n + n + n + n + n + n + n + n + n + n + n + n - n * 15; }|app/mouse.cpp'
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name file text expected <<<"$entry"
  tree="$work/$(echo "$name" | tr ' ' '_')"
  base_tree "$tree"
  printf "$text\n" >"$tree/$file"
  set +e
  output=$("$check" "$tree" 2>&1)
  status=$?
  set -e
  if [ "$expected" = pass ]; then
    if [ $status -ne 0 ]; then
      echo "FAIL: $name: the check refused a tree laid out as it says:" >&2
      echo "$output" >&2
      failures=$((failures + 1))
    fi
  elif [ $status -ne 1 ] || [ "$(grep -c 'not laid out' <<<"$output")" -ne 1 ] || ! grep -q "^$expected: not laid out" <<<"$output"; then
    echo "FAIL: $name: wanted the check to fail naming only $expected; it said (status $status):" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "The format check passed its tree or named the file laid out otherwise, in each of ${#cases[@]} cases."
exit $((failures > 0))
