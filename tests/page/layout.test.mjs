// Where the page puts the scene and what it says, on windows and phones of every shape, in
// headless Chromium with real keys, clicks and taps: the scene in the middle of a wide window,
// the status line in view without scrolling, the focus shown, the loading counted.
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { kStatus } from '../../tools/page/harness/facts.mjs';
import { kCanvasSize } from '../../tools/page/harness/layout.mjs';
import {
  CanvasOnPage, Click, Key, WaitForState, WaitForStatus,
} from '../../tools/page/harness/page.mjs';
import { DecodePicture, PixelAt } from '../../tools/page/harness/pictures.mjs';
import { BrowserForTests, OpenPageFor } from './browser.mjs';
import { kFarApart } from './likeness.mjs';

const kPageDir = process.env.CORVANE_PAGE_DIR;
const kCentred = 2;  // CSS pixels the scene's centre may lie off the window's

const kWide = { width: 1280, height: 800 };
const kLandscapePhone = { width: 740, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const kPhone = { width: 400, height: 800, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

const browser = BrowserForTests(kPageDir);

function Box(page, selector) {
  return page.page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());
}

// Whether the element shows whole in the window as it is, scrolled to its top.
async function InView(page, selector) {
  const box = await Box(page, selector);
  const window = await page.page.evaluate(() => ({ width: innerWidth, height: innerHeight, scrolled: scrollY }));
  return window.scrolled === 0 && box.width > 0 && box.left >= 0 && box.top >= 0 && box.right <= window.width &&
    box.bottom <= window.height;
}

test('on a wide window the scene is in the middle of it', async (t) => {
  const page = await OpenPageFor(t, browser, null, kWide);
  const canvas = await Box(page, '#canvas');
  assert.equal(canvas.width, kCanvasSize);
  assert.ok(Math.abs(canvas.x + canvas.width / 2 - kWide.width / 2) <= kCentred, JSON.stringify(canvas));
  assert.ok(Math.abs(canvas.y + canvas.height / 2 - kWide.height / 2) <= kCentred, JSON.stringify(canvas));
  assert.ok(await InView(page, '#status'));
  assert.ok((await Box(page, '#panel')).left >= canvas.right, 'the text lies over the scene');
});

test('what the page says after Escape, and the button to start again, are in view on every screen', async (t) => {
  const screens = [
    kLandscapePhone, kPhone, kWide, { width: 360, height: 740, isMobile: true, hasTouch: true },
    { width: 800, height: 500 }, { width: 1000, height: 500 }, { width: 700, height: 660 }, { width: 640, height: 640 },
  ];
  for (const screen of screens) {
    const page = await OpenPageFor(t, browser, null, screen);
    const what = JSON.stringify(screen);
    assert.ok(await InView(page, '#status'), `loading or running, ${what}`);
    assert.ok(await InView(page, '#canvas'), `the scene, ${what}`);
    await Key(page, 'Escape');
    await WaitForStatus(page, kStatus.ended);
    assert.ok(await InView(page, '#status'), `ended, ${what}`);
    assert.ok(await InView(page, '#reload'), `Reload, ${what}`);
    await page.page.close();
  }
});

test('on a landscape phone a lost drawing surface is said in view', async (t) => {
  const page = await OpenPageFor(t, browser, null, kLandscapePhone);
  await page.page.evaluate(() => Module.ctx.getExtension('WEBGL_lose_context').loseContext());
  await WaitForState(page, 'lost');
  assert.ok(await InView(page, '#status'));
  assert.ok(await InView(page, '#reload'));
});

// The colour just outside the canvas's left edge, halfway down, as the screen shows it.
async function BesideCanvas(page) {
  const canvas = await CanvasOnPage(page);
  const png = await page.page.screenshot({ clip: { x: canvas.x - 2, y: canvas.y + canvas.height / 2, width: 1, height: 1 } });
  return PixelAt(await DecodePicture(png), 0, 0);
}

const FarApart = (a, b) => a.some((v, i) => Math.abs(v - b[i]) > kFarApart);

test('whether the scene has the keys shows around it', async (t) => {
  const page = await OpenPageFor(t, browser);
  const ActiveId = () => page.page.evaluate(() => document.activeElement.id);
  assert.equal(await ActiveId(), 'canvas');
  const focused = await BesideCanvas(page);
  await Key(page, 'Tab');
  assert.notEqual(await ActiveId(), 'canvas');
  const unfocused = await BesideCanvas(page);
  assert.ok(FarApart(focused, unfocused), `${focused} with the keys, ${unfocused} without`);
  // The page's own background, where nothing is shown.
  const background = await page.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(`rgb(${unfocused.join(', ')})`, background);
  await Click(page, 100, 100);
  assert.equal(await ActiveId(), 'canvas');
  assert.deepEqual(await BesideCanvas(page), focused);
});

test('while the page loads it says how much of its files has arrived', async (t) => {
  const kBytesPerKilobyte = 1000;
  // The files the page loads where its server isolates it, as the project's does: the program
  // with the step's second thread, its worker's script and the images.
  const loaded = ['index.js', 'index.wasm', 'index.worker.js', 'index.data'];
  const built = loaded.reduce((sum, name) => sum + statSync(join(kPageDir, name)).size, 0);
  const total = Math.ceil(built / kBytesPerKilobyte);
  // Every text the status line shows, recorded from before the page's own scripts run.
  const page = await browser.browser.newPage();
  t.after(() => page.close());
  await page.evaluateOnNewDocument(() => {
    window.statusesSaid = [];
    new MutationObserver(() => {
      const status = document.getElementById('status');
      if (status !== null && status.textContent !== window.statusesSaid.at(-1)) window.statusesSaid.push(status.textContent);
    }).observe(document, { childList: true, characterData: true, subtree: true });
  });
  await page.goto(browser.served.address);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  const said = await page.evaluate(() => window.statusesSaid);
  const counts = said.map((text) => kStatus.loading.exec(text)).filter((m) => m !== null);
  assert.ok(counts.length >= 2, said.join('\n'));
  for (const [, , of] of counts) assert.equal(Number(of), total, said.join('\n'));
  const arrived = counts.map(([, n]) => Number(n));
  assert.equal(arrived.at(-1), total, said.join('\n'));
  assert.ok(arrived.every((n, i) => i === 0 || n >= arrived[i - 1]), said.join('\n'));
  assert.equal(said.at(-1), kStatus.running);
});
