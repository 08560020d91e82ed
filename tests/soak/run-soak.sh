#!/usr/bin/env bash
# Builds Corvane with the sanitizers and soaks it in random, seeded input under Xvfb.
#   tests/soak/run-soak.sh [seed] [seconds]      (defaults: 1 and 600)
set -euo pipefail
cd "$(dirname "$0")/../.."
seed=${1:-1}
seconds=${2:-600}
cmake --preset asan >/dev/null
cmake --build --preset asan --target corvane corvane_soak
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:exitcode=86"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build/asan/tests/corvane_soak --seed "$seed" --seconds "$seconds"
