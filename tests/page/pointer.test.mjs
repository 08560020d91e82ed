// Where the page says the pointer is, in headless Chromium with real pointer events: over any scene
// pixel, at any size the canvas is shown and any pixel ratio, the pointer is that pixel, as F3
// prints it (through the page's own Where / frame rate). The browser places the mouse at fractions
// of a CSS pixel, and on a small screen a CSS pixel spans nearly two scene pixels.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { CapturePage, SettledPicture } from '../../tools/page/harness/page.mjs';
import { kCanvasSize } from '../../tools/page/harness/layout.mjs';
import { BrowserForTests, OpenPageFor } from './browser.mjs';

const kScene = kCanvasSize;  // scene pixels, both sides
const kPatienceMs = 20000;

// A wide desktop, two phones upright and one on its side.
const kScreens = [
  { width: 1280, height: 800, deviceScaleFactor: 1 },
  { width: 400, height: 800, deviceScaleFactor: 2 },
  { width: 360, height: 640, deviceScaleFactor: 3 },
  { width: 740, height: 360, deviceScaleFactor: 2 },
];
// The corners, the middle, and pixels whose centres lie at uneven fractions of a CSS pixel.
const kScenePixels = [
  { x: 200, y: 300 }, { x: 0, y: 0 }, { x: 639, y: 639 }, { x: 0, y: 639 }, { x: 639, y: 0 },
  { x: 320, y: 320 }, { x: 17, y: 451 }, { x: 533, y: 94 },
];

async function CanvasBox(page) {
  return page.page.$eval('#canvas', (e) => e.getBoundingClientRect().toJSON());
}

// The CSS position on the page of the centre of scene pixel `p`, the canvas at `box`.
const CentreOf = (p, box) => ({
  x: box.left + ((p.x + 0.5) * box.width) / kScene,
  y: box.top + ((p.y + 0.5) * box.height) / kScene,
});

// The pointer as Corvane reports it (F3's first line), in scene pixels.
async function ReportedPointer(page) {
  const before = page.console.length;
  await page.page.evaluate(() => Module._CorvaneReportPointer());
  for (const deadline = Date.now() + kPatienceMs; ; await sleep(20)) {
    const line = page.console.slice(before).find((l) => l.startsWith('PIXELS: '));
    if (line) {
      const [, x, y] = /^PIXELS: x (-?\d+),y (-?\d+)$/.exec(line);
      return { x: Number(x), y: Number(y) };
    }
    assert.ok(Date.now() < deadline, 'F3 printed no pointer');
  }
}

const browser = BrowserForTests(process.env.CORVANE_PAGE_DIR);

test('the mouse over a scene pixel is reported as that pixel, on every screen and pixel ratio', async (t) => {
  const wrong = [];
  for (const screen of kScreens) {
    const page = await OpenPageFor(t, browser, null, screen);
    const box = await CanvasBox(page);
    for (const pixel of kScenePixels) {
      const at = CentreOf(pixel, box);
      // Moved there, and pressed there: both tell the page where the pointer is. The right button
      // does nothing while agents are placed.
      await page.page.mouse.move(at.x, at.y);
      const moved = await ReportedPointer(page);
      await page.page.mouse.down({ button: 'right' });
      const pressed = await ReportedPointer(page);
      await page.page.mouse.up({ button: 'right' });
      for (const [how, reported] of [['moved', moved], ['pressed', pressed]]) {
        if (reported.x !== pixel.x || reported.y !== pixel.y) {
          wrong.push(`${JSON.stringify(screen)}: ${how} to ${JSON.stringify(pixel)} at ` +
            `${at.x.toFixed(3)},${at.y.toFixed(3)}, reported ${JSON.stringify(reported)}`);
        }
      }
    }
    assert.deepEqual(page.errors, []);
    await page.page.close();
  }
  assert.deepEqual(wrong, []);
});

// The browser numbers a mouse's back and forward buttons 3 and 4: they are no buttons of Corvane's,
// which a left press would be (it places an agent) and a middle press is not.
test('the mouse\'s back and forward buttons press nothing', async (t) => {
  const page = await OpenPageFor(t, browser);
  const box = await CanvasBox(page);
  const empty = await SettledPicture(() => CapturePage(page));
  const at = CentreOf({ x: 200, y: 300 }, box);
  for (const button of ['back', 'forward', 'middle']) await page.page.mouse.click(at.x, at.y, { button });
  const after = await SettledPicture(() => CapturePage(page));
  assert.ok(after.rgb.equals(empty.rgb), 'a press of back, forward or middle changed the scene');
  assert.deepEqual(await ReportedPointer(page), { x: 200, y: 300 });
  assert.equal(await page.page.evaluate(() => location.pathname), '/');
  assert.deepEqual(page.errors, []);
});
