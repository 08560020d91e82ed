#!/usr/bin/env bash
# Builds the Release program with its frame-rate tool and the page, then measures the window and
# the page on the same scenes in one sitting (tools/page/measure_fps.mjs) and prints both rates with the
# page's share of the window's. Other work on the machine slows both; the ratio moves less.
#
#   tools/framerate/page-against-window.sh [--agents 100,1000,2000] [--readings 5] [--firefox]
set -euo pipefail
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$root"
[ -d tools/page/node_modules/puppeteer-core ] && [ -d page/node_modules/serve-static ] ||
  { echo "The page is served and driven with packages of npm: run ./test web, or npm ci in page/ and (with PUPPETEER_SKIP_DOWNLOAD=1) in tools/page/, first." >&2; exit 1; }
mkdir -p build
echo "Building the Release program, its frame-rate tool and the page" >&2
{ cmake --preset release && cmake --build --preset release --target corvane corvane_framerate &&
  cmake --preset web && cmake --build --preset web --target corvane; } >build/page-against-window.log 2>&1 ||
  { cat build/page-against-window.log >&2; exit 1; }
exec node tools/page/measure_fps.mjs build/release/tools/framerate/corvane_framerate build/web/page "$@"
