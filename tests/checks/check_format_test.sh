#!/usr/bin/env bash
# The format check on a small tree laid out by the repository's .clang-format: it passes the tree
# as it is, and fails naming only the file that a case lays out otherwise, with clang-format-14 or
# with a clang-format of version 14 under its plain name. Without either it says in one line that
# it skipped, and passes.
set -euo pipefail
here=$(dirname "$0")
source "$here/case_table.sh"
source "$here/../support/path_without.sh"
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

# name | file rewritten | its text | "pass" or the line the check must fail with
cases=(
  'laid out as it says|app/mouse.cpp|#include "app/mouse.h"\n\n#include "world/agente.h"\n\nint Twice(int n) { return 2 * n; }|pass'
  'indented by two|world/agente.h|#pragma once\n\nstruct Agente {\n  float x, y;\n};|world/agente.h: not laid out'
  'includes out of order|app/mouse.cpp|#include "world/agente.h"\n#include "app/mouse.h"\n\nint Twice(int n) { return 2 * n; }|app/mouse.cpp: not laid out'
  'line past 100 columns|app/mouse.cpp|int Twice(int n) { return n + n + n + n + n + n + n + n + n + n + n + n + n + n + n + n + n - n * 15; }|app/mouse.cpp: not laid out'
)

failures=0
# skips NAME PATH TEXT: the check, with that PATH, must pass saying only TEXT.
skips() {
  local output status
  set +e
  output=$(PATH=$2 "$check" "$work" 2>&1)
  status=$?
  set -e
  if [ $status -ne 0 ] || [ "$output" != "$3" ]; then
    echo "FAIL: $1: wanted status 0 and \"$3\"; got status $status and \"$output\"" >&2
    failures=$((failures + 1))
  fi
}

path_without "$work/none" clang-format-14 clang-format
skips "no clang-format" "$work/none" \
  "check-format.sh: skipped, no clang-format of version 14 on PATH (as clang-format-14 or clang-format; Debian package clang-format-14)"
# Another version, which may lay the same code out otherwise, as another system's would be.
mkdir "$work/other"
printf '#!/bin/sh\necho "clang-format version 17.0.6"\n' >"$work/other/clang-format"
chmod +x "$work/other/clang-format"
skips "clang-format 17" "$work/other:$work/none" \
  "check-format.sh: skipped, no clang-format of version 14 on PATH (clang-format here is version 17; Debian package clang-format-14)"

# The table, with each name under which clang-format 14 is found here.
if format=$(command -v clang-format-14); then
  run_cases "$check" || failures=$((failures + 1))
  mkdir "$work/plain"
  ln -s "$format" "$work/plain/clang-format"
  PATH="$work/plain:$work/none" run_cases "$check" || failures=$((failures + 1))
elif ! "$check" "$work" | grep -q '^check-format.sh: skipped'; then
  run_cases "$check" || failures=$((failures + 1))
else
  echo "No clang-format of version 14 here: the layouts were not checked, only the skips."
fi
exit $((failures > 0))
