// Which keys the page takes, in headless Chromium with real key events: Escape, space and F3 while
// the canvas has the focus, and nothing else, so the browser keeps its own keys.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { F3Answers, kSettleMs, kStatus } from '../../tools/page/harness/facts.mjs';
import {
  AskF3, CapturePage, Click, F3Answer, Key, Move, SettledPicture, Status, WaitForPicture, WaitForStatus,
} from '../../tools/page/harness/page.mjs';
import { BrowserForTests, OpenPageFor } from './browser.mjs';
// Shorter than the page, so that the keys that scroll have somewhere to go: the text lies
// beneath the scene in a window taller than wide.
const kShortViewport = { width: 600, height: 700 };

// Records, after every listener of the page, whether each key press was cancelled: a key left
// uncancelled is the browser's to act on.
function WatchKeys() {
  window.keysSeen = [];
  window.addEventListener('keydown', (event) => {
    window.keysSeen.push({ key: event.key, cancelled: event.defaultPrevented });
  });
}

async function PressWatched(page, key) {
  await page.page.evaluate(() => { window.keysSeen = []; });
  await Key(page, key);
  return page.page.evaluate(() => window.keysSeen);
}

const F3Lines = (page) => F3Answers(page.console);

const browser = BrowserForTests(process.env.CORVANE_PAGE_DIR);

test('with the canvas focused, Corvane takes Escape, space and F3 and leaves every other key', async (t) => {
  const page = await OpenPageFor(t, browser, null, kShortViewport);
  await page.page.evaluate(WatchKeys);
  assert.equal(await page.page.evaluate(() => document.activeElement.id), 'canvas');
  const left = ['F5', 'F11', 'F12', 'Tab', 'ArrowDown', 'ArrowLeft', 'PageDown', 'Home', 'End', 'Backspace',
    'Enter', 'KeyA', 'Digit1', 'Control', 'Shift', 'Alt'];
  for (const key of left) {
    await page.page.focus('#canvas');
    const seen = await PressWatched(page, key);
    assert.equal(seen.length, 1, key);
    assert.equal(seen[0].cancelled, false, key);
  }
  await page.page.focus('#canvas');
  const printed = page.console.length;
  for (const key of ['F3', 'Space']) {
    const seen = await PressWatched(page, key);
    assert.equal(seen[0].cancelled, true, key);
  }
  // The page's console reaches the test in its own time: wait for the lines, not for a time.
  const answer = await F3Answer(page, printed);
  assert.ok(answer.pixels !== undefined && answer.world !== undefined && answer.fps !== undefined,
    `F3's lines do not read as F3 prints them: ${answer.lines.join(' / ')}`);
  assert.equal(F3Lines(page), 1);
  assert.equal(await Status(page), kStatus.running);
  const escape = await PressWatched(page, 'Escape');
  assert.equal(escape[0].cancelled, true);
  // The runtime ends once the key's event is handled, so the page hears of it a moment later.
  await WaitForStatus(page, kStatus.ended);
  assert.deepEqual(page.errors, []);
});

test('Tab leaves the canvas, the keyboard scrolls the page, and the canvas takes its keys back when clicked', async (t) => {
  const page = await OpenPageFor(t, browser, null, kShortViewport);
  await Key(page, 'Tab');
  assert.notEqual(await page.page.evaluate(() => document.activeElement.id), 'canvas');
  // Away from the canvas, Corvane's own keys are the browser's: F3 prints nothing, Escape ends
  // nothing, and space scrolls like Page Down.
  await page.page.evaluate(() => document.activeElement.blur());
  await Key(page, 'F3');
  await Key(page, 'Escape');
  await Key(page, 'Space');
  await sleep(kSettleMs);
  assert.equal(F3Lines(page), 0);
  assert.equal(await Status(page), kStatus.running);
  await page.page.waitForFunction(() => window.scrollY > 0);

  // A press on the canvas gives it the focus back; its keys work again, and scrolling keys
  // pressed there still scroll.
  await page.page.evaluate(() => window.scrollTo(0, 0));
  await page.page.mouse.click(100, 100);
  assert.equal(await page.page.evaluate(() => document.activeElement.id), 'canvas');
  await AskF3(page);
  await Key(page, 'PageDown');
  await page.page.waitForFunction(() => window.scrollY > 0);
  assert.deepEqual(page.errors, []);
});

test('the page\'s own controls clear the scene and report the pointer as space and F3 do', async (t) => {
  const page = await OpenPageFor(t, browser);
  const empty = await SettledPicture(() => CapturePage(page));
  await Click(page, 200, 200);
  await WaitForPicture(() => CapturePage(page), (p) => !p.rgb.equals(empty.rgb));
  await page.page.evaluate(() => Module._CorvaneClearScene());
  const cleared = await SettledPicture(() => CapturePage(page));
  assert.ok(cleared.rgb.equals(empty.rgb));

  await Move(page, 160, 480);
  const { lines } = await AskF3(page, () => page.page.evaluate(() => Module._CorvaneReportPointer()));
  assert.deepEqual(lines.slice(0, 2), ['PIXELS: x 160,y 480', 'RELATIVO: x -1.000000,y -1.000000']);
  assert.deepEqual(page.console.filter((line) => /^(PIXELS|RELATIVO):/.test(line)), lines.slice(0, 2));
  assert.equal(F3Lines(page), 1);
  assert.deepEqual(page.errors, []);
});
