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

import { ServePage } from '../serve.mjs';
import { kRunButton } from '../harness/layout.mjs';
import { CapturePage, Click, Key, Remedy, Status, WaitForPicture } from '../harness/page.mjs';
import { BrowserForTests, OpenPageFor } from './browser.mjs';

const kPageDir = process.env.CORVANE_PAGE_DIR;
const kSettleMs = 300;  // ms for the page to take a key it was sent
const kProgramMissing = 'Corvane could not load its program.';
const kImagesMissing = 'Corvane could not load its images.';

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
    const what = `${name}, ${spoil.name}`;
    const { served } = await ServeSpoiled(name, spoil);
    try {
      const page = await OpenPageFor(t, { browser: browser.browser, served });
      assert.equal(await Status(page), said, what);
      assert.match(await Remedy(page), happened, what);
      assert.match(await Remedy(page), toDo, what);
      assert.doesNotMatch(await Remedy(page), /browser/, what);
      assert.deepEqual(page.errors, [], what);
      await page.page.close();
    } finally {
      served.server.close();
    }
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
    await page.page.waitForFunction(() => document.getElementById('status').textContent === 'Corvane is running.');
    assert.deepEqual(page.errors, []);
  } finally {
    served.server.close();
  }
});

test('a lost drawing context ends Corvane, says so, and a reload starts it again', async (t) => {
  const page = await OpenPageFor(t, browser);
  await Click(page, kRunButton.x, kRunButton.y);
  // Run mode spins the goal marker: frames a moment apart differ while Corvane draws.
  const a = await CapturePage(page);
  await WaitForPicture(() => CapturePage(page), (p) => !p.rgb.equals(a.rgb));

  await page.page.evaluate(() => Module.ctx.getExtension('WEBGL_lose_context').loseContext());
  await page.page.waitForFunction(() => document.body.dataset.state === 'lost');
  assert.match(await Status(page), /Corvane has stopped: the browser took its drawing surface \(WebGL\) away/);
  assert.match(await Remedy(page), /Reload the page to start it again/);
  // As after Escape, the canvas is left empty (not the browser's mark of a broken image).
  assert.ok((await CapturePage(page)).rgb.every((v) => v === 0));
  // The program has ended: keys reach nothing, and nothing is printed.
  await page.page.focus('#canvas');
  const printed = page.console.length;
  await Key(page, 'F3');
  await sleep(kSettleMs);
  assert.equal(page.console.length, printed, page.console.slice(printed).join('\n'));
  assert.deepEqual(page.errors, []);

  await Promise.all([page.page.waitForNavigation(), page.page.click('#reload')]);
  await page.page.waitForFunction(() => document.getElementById('status').textContent === 'Corvane is running.');
});
