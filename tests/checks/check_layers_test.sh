#!/usr/bin/env bash
# The layer check on small trees: each case adds one file to a tree whose other files obey the
# rules, and the check must pass it, or fail naming the file, the line and what it uses.
set -euo pipefail
here=$(dirname "$0")
source "$here/case_table.sh"

# A small tree of every kind of folder, each file using only what it may.
base_tree() {
  local tree=$1
  mkdir -p "$tree"/{world,sim,gfx,app,tools/harness,bench,tests/support,tests/e2e,web/tests,web/harness}
  echo '#pragma once' >"$tree/world/scene.h"
  printf '#pragma once\n#include "world/scene.h"\n' >"$tree/sim/step.h"
  printf '#pragma once\n#include "world/scene.h"\n' >"$tree/gfx/renderer.h"
  printf '#include "app/window.h"\n#include <GL/glut.h>\n#include "gfx/renderer.h"\n#include "sim/step.h"\n' \
    >"$tree/app/window.cpp"
  echo '#pragma once' >"$tree/app/window.h"
  printf '#pragma once\n#include "app/window.h"\n' >"$tree/tools/harness/harness.h"
  echo '#pragma once' >"$tree/tests/support/row_name.h"
  printf '#include "tests/support/row_name.h"\n#include "tools/harness/harness.h"\n' >"$tree/tests/e2e/window_test.cpp"
  echo "export const kServed = 1;" >"$tree/web/serve.mjs"
  echo "import { kServed } from '../serve.mjs';" >"$tree/web/harness/page.mjs"
  echo "import { OpenPage } from '../harness/page.mjs';" >"$tree/web/tests/page.test.mjs"
  echo "export const kPictures = 1;" >"$tree/web/tests/pictures.mjs"
}

# name | file added | its text | the line the check must print, or "pass"
cases=(
  'world uses sim|world/agente.h|#pragma once\n#include "sim/step.h"|world/agente.h:2: uses sim/step.h'
  'gfx uses app|gfx/renderer.cpp|#include "gfx/renderer.h"\n#include "app/window.h"|gfx/renderer.cpp:2: uses app/window.h'
  'sim uses gfx, its neighbour|sim/step.cpp|#include "gfx/renderer.h"|sim/step.cpp:1: uses gfx/renderer.h'
  'product uses a tool|app/main.cpp|#include "tools/harness/harness.h"|app/main.cpp:1: uses tools/harness/harness.h'
  'tool uses test code|tools/tour/tour.cpp|#include "tests/support/row_name.h"|tools/tour/tour.cpp:1: uses tests/support/row_name.h'
  'benchmark uses test code|bench/step_bench.cpp|#include "world/scene.h"\n#include "tests/support/row_name.h"|bench/step_bench.cpp:2: uses tests/support/row_name.h'
  'include beside the file|tools/harness/harness.cpp|#include "../../tests/support/row_name.h"|tools/harness/harness.cpp:1: uses tests/support/row_name.h'
  'web tool imports a test|web/screenshot.mjs|import { OpenPage } from '"'"'./tests/pictures.mjs'"'"';|web/screenshot.mjs:1: uses web/tests/pictures.mjs'
  'web harness imports a test|web/harness/desktop.mjs|// The desktop\nimport { kPictures } from "../tests/pictures.mjs";|web/harness/desktop.mjs:2: uses web/tests/pictures.mjs'
  'dynamic import of a test|web/measure_fps.mjs|const page = await import('"'"'./tests/pictures.mjs'"'"');|web/measure_fps.mjs:1: uses web/tests/pictures.mjs'
  'app uses every layer below|app/main.cpp|#include "app/window.h"\n#include "gfx/renderer.h"\n#include "sim/step.h"\n#include "world/scene.h"|pass'
  'tests use tools and product|tests/e2e/mouse_test.cpp|#include "tools/harness/harness.h"\n#include "world/scene.h"|pass'
  'web tool imports the harness|web/measure_fps.mjs|import { OpenPage } from '"'"'./harness/page.mjs'"'"';\nimport puppeteer from '"'"'puppeteer-core'"'"';|pass'
  'page drawer uses the application|web/draw_webgl.cpp|#include "gfx/renderer.h"\n#include "app/window.h"|web/draw_webgl.cpp:2: uses app/window.h'
  'page drawer uses a tool|web/agent_atlas.h|#pragma once\n#include "tools/harness/harness.h"|web/agent_atlas.h:2: uses tools/harness/harness.h'
  'page platform uses sim, below it|web/platform_html5.cpp|#include "app/window.h"\n#include "gfx/renderer.h"\n#include "sim/step.h"|pass'
  'system header in quotes|gfx/draw.h|#pragma once\n#include "GL/gl.h"|pass'
)

run_cases "$here/../../tools/checks/check-layers.sh"
