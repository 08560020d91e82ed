#!/usr/bin/env bash
# The format check on a small tree laid out by the repository's .clang-format: it passes the tree
# as it is, and fails naming only the file that a case lays out otherwise.
set -euo pipefail
here=$(dirname "$0")
source "$here/case_table.sh"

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

run_cases "$here/../../tools/checks/check-format.sh"
