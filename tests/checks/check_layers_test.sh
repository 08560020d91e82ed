#!/usr/bin/env bash
# The layer check on small trees: each case adds one file to a tree whose other files obey the
# rules, and the check must pass it, or fail naming the file, the line and what it uses.
set -euo pipefail
here=$(dirname "$0")
source "$here/case_table.sh"

# A small tree of every kind of folder, each file using only what it may.
base_tree() {
  local tree=$1
  mkdir -p "$tree"/{world,sim,gfx/webgl,app,page,tools/harness,tools/page/harness,bench,tests/support,tests/e2e,tests/page}
  echo '#pragma once' >"$tree/world/scene.h"
  printf '#pragma once\n#include "world/scene.h"\n' >"$tree/sim/step.h"
  printf '#pragma once\n#include "world/scene.h"\n' >"$tree/gfx/renderer.h"
  printf '#pragma once\n#include "gfx/renderer.h"\n' >"$tree/gfx/webgl/atlas.h"
  printf '#include <GLES2/gl2.h>\n#include "gfx/webgl/atlas.h"\n' >"$tree/gfx/webgl/draw_webgl.cpp"
  printf '#include "app/window.h"\n#include <GL/glut.h>\n#include "gfx/renderer.h"\n#include "sim/step.h"\n' \
    >"$tree/app/window.cpp"
  echo '#pragma once' >"$tree/app/window.h"
  printf '#pragma once\n#include "app/window.h"\n' >"$tree/tools/harness/harness.h"
  echo '#pragma once' >"$tree/tests/support/row_name.h"
  printf '#include "tests/support/row_name.h"\n#include "tools/harness/harness.h"\n' >"$tree/tests/e2e/window_test.cpp"
  echo "export const kServed = 1;" >"$tree/page/serve.mjs"
  echo "import { kServed } from '../../../page/serve.mjs';" >"$tree/tools/page/harness/page.mjs"
  echo "import { OpenPage } from '../../tools/page/harness/page.mjs';" >"$tree/tests/page/page.test.mjs"
  echo "export const kPictures = 1;" >"$tree/tests/page/likeness.mjs"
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
  'page tool imports a test|tools/page/screenshot.mjs|import { OpenPage } from '"'"'../../tests/page/likeness.mjs'"'"';|tools/page/screenshot.mjs:1: uses tests/page/likeness.mjs'
  'page harness imports a test|tools/page/harness/desktop.mjs|// The desktop\nimport { kPictures } from "../../../tests/page/likeness.mjs";|tools/page/harness/desktop.mjs:2: uses tests/page/likeness.mjs'
  'dynamic import of a test|tools/page/measure_fps.mjs|const page = await import('"'"'../../tests/page/likeness.mjs'"'"');|tools/page/measure_fps.mjs:1: uses tests/page/likeness.mjs'
  'page tool imports the harness|tools/page/measure_fps.mjs|import { OpenPage } from '"'"'./harness/page.mjs'"'"';\nimport puppeteer from '"'"'puppeteer-core'"'"';|pass'
  'shipped server imports a tool|page/serve.mjs|import { OpenPage } from '"'"'../tools/page/harness/page.mjs'"'"';|page/serve.mjs:1: uses tools/page/harness/page.mjs'
  'page drawer uses the application|gfx/webgl/draw_webgl.cpp|#include "gfx/renderer.h"\n#include "app/window.h"|gfx/webgl/draw_webgl.cpp:2: uses app/window.h'
  'page drawer uses a tool|gfx/webgl/atlas.h|#pragma once\n#include "tools/harness/harness.h"|gfx/webgl/atlas.h:2: uses tools/harness/harness.h'
  'page drawer moved into app|app/draw_webgl.cpp|#include <GLES2/gl2.h>\n#include "gfx/renderer.h"|app/draw_webgl.cpp:1: uses <GLES2/gl2.h>: only gfx code draws'
  'platform reaches into the drawer|app/platform_html5.cpp|#include "app/window.h"\n#include "gfx/webgl/atlas.h"|app/platform_html5.cpp:2: uses gfx/webgl/atlas.h'
  'platform uses every layer below|app/platform_html5.cpp|#include <emscripten/html5.h>\n#include "app/window.h"\n#include "gfx/renderer.h"\n#include "sim/step.h"|pass'
  'desktop platform includes its toolkit|app/platform_desktop.cpp|#include <GL/glut.h>\n#include "app/window.h"|pass'
  'tests reach into a layer|tests/gfx/atlas_test.cpp|#include "gfx/webgl/atlas.h"|pass'
  'system header in quotes|gfx/draw.h|#pragma once\n#include "GL/gl.h"|pass'
)

run_cases "$here/../../tools/checks/check-layers.sh"
