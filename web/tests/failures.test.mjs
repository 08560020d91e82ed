// Every way the page can fail to start or stop running, in headless Chromium: each is said in
// plain words with what to do next, and none leaves an uncaught error behind.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, truncateSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

const browser = BrowserForTests(kPageDir);
let scratch;

before(() => {
  scratch = mkdtempSync(join(tmpdir(), 'corvane-page-'));
});

after(() => {
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

test('a page file missing, empty or damaged is said plainly, with the file and what to do', async (t) => {
  const Remove = unlinkSync;
  const Empty = (path) => truncateSync(path, 0);
  // [file, what is done to it, the status, the detail]
  const cases = [
    ['index.wasm', Remove, kProgramMissing, /index\.wasm is missing/],
    ['index.wasm', Empty, kProgramMissing, /index\.wasm is empty/],
    ['index.wasm', Damage, kProgramMissing, /index\.wasm is damaged/],
    ['index.js', Remove, kProgramMissing, /index\.js is missing/],
    ['index.data', Remove, kImagesMissing, /index\.data is missing/],
    ['index.data', Damage, kImagesMissing, /index\.data is damaged/],
  ];
  for (const [name, spoil, said, detail] of cases) {
    const what = `${name}, ${spoil === Remove ? 'removed' : spoil === Empty ? 'emptied' : 'damaged'}`;
    const folder = join(scratch, what.replace(/\W+/g, '-'));
    cpSync(kPageDir, folder, { recursive: true });
    spoil(join(folder, name));
    const served = await ServePage(folder);
    try {
      const page = await OpenPageFor(t, { browser: browser.browser, served });
      assert.equal(await Status(page), said, what);
      assert.match(await Remedy(page), detail, what);
      assert.match(await Remedy(page), /Build the page again.*reload/, what);
      assert.deepEqual(page.errors, [], what);
      await page.page.close();
    } finally {
      served.server.close();
    }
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
