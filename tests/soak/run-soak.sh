#!/usr/bin/env bash
# Builds Corvane with the sanitizers and soaks it in random, seeded input under Xvfb.
#   tests/soak/run-soak.sh [seed] [seconds]      (defaults: 1 and 600)
set -euo pipefail
cd "$(dirname "$0")/../.."
seed=${1:-1}
seconds=${2:-600}
cmake --preset asan >/dev/null
cmake --build --preset asan --target corvane corvane_soak
build/asan/tests/corvane_soak --seed "$seed" --seconds "$seconds"
