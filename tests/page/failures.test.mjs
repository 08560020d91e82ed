// Every way the page can fail to start or stop running, in headless Chromium: each is said in
// plain words, what happened and what to do next, and none leaves an uncaught error behind.
import assert from 'node:assert/strict';
import {
  appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, truncateSync, unlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { ServePage } from '../../page/serve.mjs';
import { F3Answers, kSettleMs, kStatus } from '../../tools/page/harness/facts.mjs';
import { kAgenteButton, kObstaculoButton, kRunButton } from '../../tools/page/harness/layout.mjs';
import {
  AskF3, CapturePage, Click, CloseBrowser, OpenBrowser, OpenPage, Remedy, SettledPicture, Status,
  WaitForPicture, WaitForState, WaitForStatus, WaitInPage,
} from '../../tools/page/harness/page.mjs';
import { BrowserForTests, OpenPageFor } from './browser.mjs';
import { AssertPictures, FarApartMoreThan, kFarApart, Likeness, NoneFarApart } from './likeness.mjs';

const kPageDir = process.env.CORVANE_PAGE_DIR;
const kProgramMissing = kStatus.noProgram;
const kImagesMissing = kStatus.noImages;

// A few bytes flipped at places spread over the file, the same places every run.
function Damage(path) {
  const bytes = readFileSync(path);
  for (let i = 1; i <= 5; ++i) {
    const at = Math.floor((bytes.length * i) / 6);
    bytes[at] ^= 0x5a;
  }
  writeFileSync(path, bytes);
}

// The ways a file of the page goes wrong: each takes the file's path and the server.
const Remove = (path) => unlinkSync(path);
const Empty = (path) => truncateSync(path, 0);
const Truncate = (path) => truncateSync(path, Math.floor(statSync(path).size / 2));
// A script of another build: the same program but for a line.
const FromAnotherBuild = (path) => appendFileSync(path, '\nvar anotherBuild = true;\n');
// A link to itself: the library cannot read it and answers 500.
const ServerFails = (path) => {
  unlinkSync(path);
  symlinkSync(basename(path), path);
};
// The connection is dropped as the file is asked for, before any answer.
const ConnectionDrops = (path, server) => {
  server.prependListener('request', (request) => {
    if (request.url === `/${basename(path)}`) request.socket.destroy();
  });
};

const kRebuild = /\. Build the page again \(\.\/run web\), then reload it\.$/;
const kReloadOrRebuild = /\. Reload the page; if it says this again, build the page again \(\.\/run web\)\.$/;
const kRestartServer = /\. Reload the page; if it says this again, restart the server \(Ctrl-C, then \.\/run web\)\.$/;
const kServerDown = /\. Check that the server still runs \(\.\/run web\), then reload the page\.$/;

const browser = BrowserForTests(kPageDir);
let scratch;

before(() => {
  scratch = mkdtempSync(join(tmpdir(), 'corvane-page-'));
});

after(() => {
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// A copy of the built page with `spoil` done to its file `name`, served; resolves to the server.
async function ServeSpoiled(name, spoil) {
  const folder = join(scratch, `${name}-${spoil.name}`);
  cpSync(kPageDir, folder, { recursive: true });
  const served = await ServePage(folder);
  spoil(join(folder, name), served.server);
  return { served, folder };
}

test('a page file that cannot be used is said plainly: what happened to it and what to do', async (t) => {
  // [file, what is done to it, the status, what happened, what to do]
  const cases = [
    ['index.wasm', Remove, kProgramMissing, /^index\.wasm is missing \(404 Not Found\)/, kRebuild],
    ['index.wasm', Empty, kProgramMissing, /^index\.wasm is empty/, kReloadOrRebuild],
    ['index.wasm', Damage, kProgramMissing, /^index\.wasm differs from the build of this page: its bytes/, kReloadOrRebuild],
    ['index.wasm', ServerFails, kProgramMissing, /^The server failed to send index\.wasm \(500 /, kRestartServer],
    ['index.js', Remove, kProgramMissing, /^index\.js is missing \(404 Not Found\)/, kRebuild],
    ['index.js', Truncate, kProgramMissing, /^index\.js differs from the build of this page: \d+ bytes, not \d+/, kReloadOrRebuild],
    ['index.js', FromAnotherBuild, kProgramMissing, /^index\.js differs from the build of this page/, kReloadOrRebuild],
    ['index.js', Damage, kProgramMissing, /^index\.js differs from the build of this page: its bytes/, kReloadOrRebuild],
    ['index.js', ConnectionDrops, kProgramMissing, /^index\.js did not arrive: the connection to the server failed/, kServerDown],
    ['index.data', Remove, kImagesMissing, /^index\.data is missing \(404 Not Found\)/, kRebuild],
    ['index.data', Damage, kImagesMissing, /^index\.data differs from the build of this page/, kReloadOrRebuild],
    ['index.data', ConnectionDrops, kImagesMissing, /^index\.data did not arrive: the connection to the server failed/, kServerDown],
  ];
  for (const [name, spoil, said, happened, toDo] of cases) {
    await t.test(`${name}, ${spoil.name}`, async (t) => {
      const { served } = await ServeSpoiled(name, spoil);
      try {
        const page = await OpenPageFor(t, { browser: browser.browser, served });
        assert.equal(await Status(page), said);
        assert.match(await Remedy(page), happened);
        assert.match(await Remedy(page), toDo);
        assert.doesNotMatch(await Remedy(page), /browser/);
        assert.deepEqual(page.errors, []);
      } finally {
        served.server.close();
      }
    });
  }
});

test('a truncated index.js is told as soon as it arrives, and Reload starts Corvane once it is whole', async (t) => {
  const { served, folder } = await ServeSpoiled('index.js', Truncate);
  try {
    const page = await OpenPageFor(t, { browser: browser.browser, served });
    assert.equal(await Status(page), kProgramMissing);
    assert.match(await Remedy(page), /^index\.js differs from the build/);
    cpSync(join(kPageDir, 'index.js'), join(folder, 'index.js'));
    await Promise.all([page.page.waitForNavigation(), page.page.click('#reload')]);
    await WaitForStatus(page, kStatus.running);
    assert.deepEqual(page.errors, []);
  } finally {
    served.server.close();
  }
});

// The context the page draws with, as WEBGL_lose_context can take it away and give it back.
function LoseContext() {
  window.contextLoser = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
  window.contextLoser.loseContext();
}

// Counts, from now on, the textures the page makes and the frames it draws (each begins by
// clearing the canvas).
function CountRemaking() {
  window.made = { textures: 0, frames: 0 };
  const { clear, createTexture } = WebGLRenderingContext.prototype;
  WebGLRenderingContext.prototype.createTexture = function () {
    ++window.made.textures;
    return createTexture.call(this);
  };
  WebGLRenderingContext.prototype.clear = function (mask) {
    ++window.made.frames;
    return clear.call(this, mask);
  };
}

test('a lost drawing context pauses Corvane and says so; given back, the same scene is drawn and runs on', async (t) => {
  const page = await OpenPageFor(t, browser);
  await Click(page, kObstaculoButton.x, kObstaculoButton.y);
  await Click(page, 380, 120);
  await Click(page, 480, 220);
  await Click(page, kAgenteButton.x, kAgenteButton.y);
  for (const [x, y] of [[120, 320], [160, 360], [200, 300]]) await Click(page, x, y);
  // Placing agents draws no motion: the scene stands still until run.
  const before = await SettledPicture(() => CapturePage(page));

  await page.page.evaluate(LoseContext);
  await WaitForState(page, 'lost');
  assert.match(await Status(page), kStatus.paused);
  assert.match(await Remedy(page), /carries on when the browser gives it back/);
  // No broken picture is shown meanwhile: the canvas is out of sight.
  assert.equal(await page.page.$eval('#canvas', (e) => getComputedStyle(e).visibility), 'hidden');

  await page.page.evaluate(CountRemaking);
  await page.page.evaluate(() => window.contextLoser.restoreContext());
  await WaitForStatus(page, kStatus.running);
  // The two halves of carrying on, each named when it fails: what the page draws with is made
  // again, and its frames are drawn again.
  await WaitInPage(page, 'the page made none of its textures again once the browser gave its context back: ' +
    'its drawer was not made anew', () => window.made.textures > 0);
  await WaitInPage(page, 'the page drew no frame once the browser gave its context back: its frame loop stayed paused',
    () => window.made.frames > 0);
  const after = await SettledPicture(() => CapturePage(page));
  AssertPictures('the scene once the context came back, against the scene before it was lost', after, before,
    { holds: NoneFarApart, names: ['after', 'before'] });

  // Still running: the run button starts the crowd and spins the goal, frames a moment apart
  // differ, and F3 answers again.
  await Click(page, kRunButton.x, kRunButton.y);
  const running = await WaitForPicture(() => CapturePage(page), (p) => Likeness(p, after, kFarApart).farShare > 0.2);
  AssertPictures('run mode against the scene once the context came back', running, after,
    { holds: FarApartMoreThan(0.2), names: ['running', 'after'] });
  await WaitForPicture(() => CapturePage(page), (p) => !p.rgb.equals(running.rgb));
  const answers = F3Answers(page.console);
  await AskF3(page);
  assert.equal(F3Answers(page.console), answers + 1);
  assert.equal(await Status(page), kStatus.running);
  assert.deepEqual(page.errors, []);
});

test('a canvas that had the keys when its context was lost has them again when it comes back', async (t) => {
  const page = await OpenPageFor(t, browser);
  assert.ok(await page.page.evaluate(() => document.activeElement === document.getElementById('canvas')));
  await page.page.evaluate(LoseContext);
  await WaitForState(page, 'lost');
  await page.page.evaluate(() => window.contextLoser.restoreContext());
  await WaitForStatus(page, kStatus.running);
  assert.ok(await page.page.evaluate(() => document.activeElement === document.getElementById('canvas')));
  // No click first: F3 reaches Corvane as it did before the loss.
  const answers = F3Answers(page.console);
  await AskF3(page);
  assert.equal(F3Answers(page.console), answers + 1);
  assert.deepEqual(page.errors, []);
});

test('a browser that gives no WebGL is told in one line what to try, and the page throws nothing', async () => {
  const noWebGL = await OpenBrowser(kPageDir, ['--disable-3d-apis']);
  try {
    const page = await OpenPage(noWebGL);
    const said = await Status(page);
    assert.match(said, new RegExp(`${kStatus.noWebGL.source}.*another browser.*hardware acceleration`));
    assert.equal(await Remedy(page), null);
    // In view, where the person looking at the page reads.
    assert.ok(await page.page.$eval('#status', (e) => e.getBoundingClientRect().bottom <= window.innerHeight));
    // Nothing is drawn, and the program is not waited for.
    assert.ok((await CapturePage(page)).rgb.every((v) => v === 0));
    await sleep(kSettleMs);
    assert.equal(await Status(page), said);
    assert.deepEqual(page.errors, []);
  } finally {
    await CloseBrowser(noWebGL);
  }
});
