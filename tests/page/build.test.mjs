// The page's build as `./run web` makes it: on a machine without the GoogleTest sources (hidden
// in a private mount namespace), since the page alone needs none and its tests do; and again
// after an image is edited.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const kSourceDir = fileURLToPath(new URL('../..', import.meta.url));
const kGoogleTestDir = '/usr/src/googletest';
const kBuildPatienceMs = 300000;

// Configures the web preset into a folder of its own with GoogleTest's sources out of sight.
function ConfigureWithoutGoogleTest(testsFlag) {
  const scratch = mkdtempSync(join(tmpdir(), 'corvane-web-configure-'));
  const empty = join(scratch, 'empty');
  const build = join(scratch, 'build');
  try {
    const script = `mkdir -p '${empty}' && mount --bind '${empty}' '${kGoogleTestDir}' && ` +
      `cmake --preset web -B '${build}' -DCORVANE_BUILD_TESTS=${testsFlag}`;
    const run = spawnSync('unshare', ['--mount', 'bash', '-c', script],
      { cwd: kSourceDir, encoding: 'utf8', timeout: kBuildPatienceMs });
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

// The sources as they stand, without their builds or packages, copied to `folder`.
function CopySources(folder) {
  const left = new Set(['build', 'node_modules', '.git']);
  cpSync(kSourceDir, folder, { recursive: true, filter: (path) => !left.has(path.split('/').at(-1)) });
}

test('an image edited after the page is built is packed when it is built again', () => {
  const scratch = mkdtempSync(join(tmpdir(), 'corvane-web-images-'));
  const sources = join(scratch, 'sources');
  const build = join(scratch, 'build');
  const Run = (args) => {
    // The compiler's node scripts find their packages as the web build preset has them find them.
    const run = spawnSync('cmake', args, { cwd: sources, encoding: 'utf8', timeout: kBuildPatienceMs,
      env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
    assert.equal(run.status, 0, `cmake ${args.join(' ')}: ${run.stdout}${run.stderr}`);
  };
  const BuildPage = () => {
    Run(['--build', build, '--target', 'corvane', '-j2']);
    return readFileSync(join(build, 'page', 'index.data'));
  };
  try {
    CopySources(sources);
    Run(['--preset', 'web', '-B', build, '-DCORVANE_BUILD_TESTS=OFF']);
    let packed = BuildPage();
    // One image at the top of the folder, one in a folder of its own, each edited after a build.
    for (const name of [join('imagens', 'goal.tga'), join('imagens', 'agente', '00.tga')]) {
      const image = readFileSync(join(sources, name));
      assert.ok(packed.includes(image), `${name} is not in the packed images`);
      appendFileSync(join(sources, name), Buffer.from([0x2a]));
      packed = BuildPage();
      assert.ok(packed.includes(Buffer.concat([image, Buffer.from([0x2a])])), `${name}, edited, was not packed`);
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
