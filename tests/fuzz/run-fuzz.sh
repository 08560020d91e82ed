#!/usr/bin/env bash
# Fuzzes the TGA decoder for a bounded time: builds the fuzz preset (clang 14, libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs the fuzzer on a copy of the seed corpus
# and the saved crash inputs. Usage: tests/fuzz/run-fuzz.sh [seconds, default 60]
# Fails on any crash, leak, hang or broken image, leaving the input in build/fuzz/crashes/;
# copy it into tests/fuzz/crashes/ with the fix so that the ordinary tests replay it.
set -euo pipefail
seconds="${1:-60}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "run-fuzz.sh: the time must be a whole number of seconds, not '$seconds'" >&2; exit 2; }
cd "$(dirname "$0")/../.."

cmake --preset fuzz >/dev/null || { echo "run-fuzz.sh: configuring the fuzz preset failed" >&2; exit 1; }
cmake --build --preset fuzz >/dev/null || { echo "run-fuzz.sh: building the fuzzer failed" >&2; exit 1; }

corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp tests/fuzz/corpus/* "$corpus"/
mkdir -p build/fuzz/crashes
echo "Fuzzing the TGA decoder for $seconds s"
if ! build/fuzz/tests/fuzz/corvane_tga_fuzzer -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/crashes/ "$corpus" tests/fuzz/crashes; then
  echo "run-fuzz.sh: the fuzzer found a failing input: see build/fuzz/crashes/" >&2
  exit 1
fi
