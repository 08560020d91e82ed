// The page's build as `./run web` configures it, on a machine without the GoogleTest sources
// (hidden in a private mount namespace): the page alone needs none, its tests do.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const kSourceDir = fileURLToPath(new URL('../..', import.meta.url));
const kGoogleTestDir = '/usr/src/googletest';
const kPatienceMs = 300000;

// Configures the web preset into a folder of its own with GoogleTest's sources out of sight.
function ConfigureWithoutGoogleTest(testsFlag) {
  const scratch = mkdtempSync(join(tmpdir(), 'corvane-web-configure-'));
  const empty = join(scratch, 'empty');
  const build = join(scratch, 'build');
  try {
    const script = `mkdir -p '${empty}' && mount --bind '${empty}' '${kGoogleTestDir}' && ` +
      `cmake --preset web -B '${build}' -DCORVANE_BUILD_TESTS=${testsFlag}`;
    const run = spawnSync('unshare', ['--mount', 'bash', '-c', script],
      { cwd: kSourceDir, encoding: 'utf8', timeout: kPatienceMs });
    return { status: run.status, output: `${run.stdout}${run.stderr}` };
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

test('the page configures without GoogleTest; its tests ask for it', (t) => {
  const probe = spawnSync('unshare', ['--mount', 'true']);
  if (probe.status !== 0) {
    t.skip('no private mount namespace here (it takes root): GoogleTest cannot be hidden');
    return;
  }
  const page = ConfigureWithoutGoogleTest('OFF');
  assert.equal(page.status, 0, page.output);
  const tests = ConfigureWithoutGoogleTest('ON');
  assert.notEqual(tests.status, 0, tests.output);
  assert.match(tests.output, /GoogleTest sources not found/);
});
