// Where the page says the pointer is: over any scene pixel, at any size the canvas is shown and any
// pixel ratio, the pointer is that pixel, as F3 prints it (through the page's own Where / frame
// rate). A mouse lies at fractions of a CSS pixel, and on a small screen a CSS pixel spans nearly
// two scene pixels. In headless Chromium, puppeteer's pointer events at the centre of each pixel;
// in Firefox, shown in a private X server at a pixel ratio of its own, the X server's pointer
// moved to the device pixel nearest that centre, as a person's mouse would be.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { kPatienceMs, ReadF3 } from '../../tools/page/harness/facts.mjs';
import { kCanvasSize, kObstaculoButton } from '../../tools/page/harness/layout.mjs';
import { CapturePage, CloseBrowser, OpenFirefox, OpenPage, SettledPicture } from '../../tools/page/harness/page.mjs';
import { BrowserForTests, OpenPageFor } from './browser.mjs';

const kPageDir = process.env.CORVANE_PAGE_DIR;
const kScene = kCanvasSize;  // scene pixels, both sides

// A wide desktop, two phones upright and one on its side.
const kChromiumScreens = [
  { width: 1280, height: 800, deviceScaleFactor: 1 },
  { width: 400, height: 800, deviceScaleFactor: 2 },
  { width: 360, height: 640, deviceScaleFactor: 3 },
  { width: 740, height: 360, deviceScaleFactor: 2 },
];
// Firefox's own pixel ratios, its window as it opens on the X server's screen.
const kFirefoxRatios = [2, 1.5];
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
    const answer = ReadF3(page.console.slice(before));
    if (answer !== null) return answer.pixels;
    assert.ok(Date.now() < deadline, 'F3 printed no pointer');
  }
}

// Every pixel of the table, the mouse moved over it and then its right button held there (which
// does nothing while agents are placed): both tell the page where the pointer is. The rows where
// the page reported another pixel. `mouse` moves, presses and releases.
async function WrongPixels(page, mouse, screen) {
  const box = await CanvasBox(page);
  const wrong = [];
  for (const pixel of kScenePixels) {
    const at = await mouse.move(page, CentreOf(pixel, box));
    const moved = await ReportedPointer(page);
    await mouse.press(page);
    const pressed = await ReportedPointer(page);
    await mouse.release(page);
    for (const [how, reported] of [['moved', moved], ['pressed', pressed]]) {
      if (reported.x !== pixel.x || reported.y !== pixel.y) {
        wrong.push(`${JSON.stringify(screen)}: ${how} to ${JSON.stringify(pixel)} at ` +
          `${at.x.toFixed(3)},${at.y.toFixed(3)}, reported ${JSON.stringify(reported)}`);
      }
    }
  }
  return wrong;
}

const kPuppeteerMouse = {
  move: async (page, at) => {
    await page.page.mouse.move(at.x, at.y);
    return at;
  },
  press: (page) => page.page.mouse.down({ button: 'right' }),
  release: (page) => page.page.mouse.up({ button: 'right' }),
};

const browser = BrowserForTests(kPageDir);

test('the mouse over a scene pixel is reported as that pixel, on every screen and pixel ratio', async (t) => {
  const wrong = [];
  for (const screen of kChromiumScreens) {
    const page = await OpenPageFor(t, browser, null, screen);
    wrong.push(...await WrongPixels(page, kPuppeteerMouse, screen));
    assert.deepEqual(page.errors, []);
    await page.page.close();
  }
  assert.deepEqual(wrong, []);
});

// The browser numbers a mouse's back and forward buttons 3 and 4: they are no buttons of Corvane's,
// which a left press would be (it places an agent) and a middle press is not. Held while the mouse
// moves, they hold nothing, as on the desktop: an open rectangle's free corner follows the mouse,
// as it does only while no button of Corvane's is held.
test('the mouse\'s back and forward buttons neither press nor hold anything', async (t) => {
  const page = await OpenPageFor(t, browser);
  const box = await CanvasBox(page);
  const Picture = () => SettledPicture(() => CapturePage(page));
  const At = (x, y) => CentreOf({ x, y }, box);
  const empty = await Picture();
  const at = At(200, 300);
  for (const button of ['back', 'forward', 'middle']) await page.page.mouse.click(at.x, at.y, { button });
  assert.ok((await Picture()).rgb.equals(empty.rgb), 'a press of back, forward or middle changed the scene');
  assert.deepEqual(await ReportedPointer(page), { x: 200, y: 300 });

  const button = At(kObstaculoButton.x, kObstaculoButton.y);
  await page.page.mouse.click(button.x, button.y);
  const corner = At(120, 140);
  await page.page.mouse.click(corner.x, corner.y);
  const stop = At(380, 420);
  const aside = At(500, 200);
  const shown = {};
  for (const held of ['back', 'forward']) {
    await page.page.mouse.down({ button: held });
    await page.page.mouse.move(stop.x, stop.y);
    shown[held] = await Picture();
    await page.page.mouse.up({ button: held });
    await page.page.mouse.move(aside.x, aside.y);
  }
  await page.page.mouse.move(stop.x, stop.y);
  const followed = await Picture();
  assert.ok(!followed.rgb.equals(empty.rgb), 'no rectangle was opened');
  for (const held of ['back', 'forward']) assert.ok(shown[held].rgb.equals(followed.rgb), `with ${held} held`);
  assert.equal(await page.page.evaluate(() => location.pathname), '/');
  assert.deepEqual(page.errors, []);
});

// Firefox shown on a private X server with `ratio` device pixels to a CSS pixel, and the CSS
// pixels its window has for a page.
async function OpenFirefoxAtRatio(ratio) {
  const firefox = await OpenFirefox(kPageDir, { 'layout.css.devPixelsPerPx': String(ratio) });
  // The room its window gives a page, read on the page it opens with.
  const [blank] = await firefox.browser.pages();
  const viewport = await blank.evaluate(() => ({ width: innerWidth, height: innerHeight }));
  return { ...firefox, viewport };
}

function Xdotool(display, ...argv) {
  const done = spawnSync('xdotool', argv.map(String), { env: { ...process.env, DISPLAY: display }, timeout: kPatienceMs });
  assert.equal(done.status, 0, `xdotool ${argv.join(' ')}`);
}

// Records in the page the mouse's last exact position (its pointer event's) and the mouse events
// that followed, so that the test knows when the page has taken what the X server sent.
function WatchMouse() {
  window.mouseSeen = { x: NaN, y: NaN, moved: false, presses: 0, releases: 0 };
  addEventListener('pointermove', (e) => Object.assign(window.mouseSeen, { x: e.clientX, y: e.clientY, moved: false }));
  addEventListener('mousemove', () => { window.mouseSeen.moved = true; });
  addEventListener('mousedown', () => { ++window.mouseSeen.presses; });
  addEventListener('mouseup', () => { ++window.mouseSeen.releases; });
}

// The X server's pointer, in device pixels of its screen, on which the page's window lies.
function XMouse(display) {
  const Seen = (page) => page.page.evaluate(() => window.mouseSeen);
  // X's button 3 is the right one; `counted` is the mouse events of the page the command makes.
  const RightButton = async (page, command, counted) => {
    const before = (await Seen(page))[counted];
    Xdotool(display, command, 3);
    await page.page.waitForFunction((c, b) => window.mouseSeen[c] > b, { timeout: kPatienceMs }, counted, before);
  };
  return {
    move: async (page, at) => {
      const { ratio, left, top } = await page.page.evaluate(
        () => ({ ratio: devicePixelRatio, left: mozInnerScreenX, top: mozInnerScreenY }));
      const device = { x: Math.round((left + at.x) * ratio), y: Math.round((top + at.y) * ratio) };
      const css = { x: device.x / ratio - left, y: device.y / ratio - top };
      Xdotool(display, 'mousemove', device.x, device.y);
      await page.page.waitForFunction((p) => {
        const seen = window.mouseSeen;
        return seen.moved && Math.abs(seen.x - p.x) < 1e-3 && Math.abs(seen.y - p.y) < 1e-3;
      }, { timeout: kPatienceMs }, css);
      return css;
    },
    press: (page) => RightButton(page, 'mousedown', 'presses'),
    release: (page) => RightButton(page, 'mouseup', 'releases'),
  };
}

test('in Firefox at pixel ratios 2 and 1.5, the X server\'s pointer over a scene pixel is reported as that pixel', async () => {
  const wrong = [];
  for (const ratio of kFirefoxRatios) {
    const firefox = await OpenFirefoxAtRatio(ratio);
    try {
      const page = await OpenPage(firefox, null, firefox.viewport);
      // A device pixel in every scene pixel, so that the pointer can be put over each.
      const box = await CanvasBox(page);
      assert.ok(box.width * ratio > kScene, `the canvas is ${box.width} CSS pixels at a ratio of ${ratio}`);
      const screen = await page.page.evaluate(() => ({ width: innerWidth, height: innerHeight, ratio: devicePixelRatio }));
      await page.page.evaluate(WatchMouse);
      wrong.push(...await WrongPixels(page, XMouse(firefox.xServer.display), screen));
      assert.deepEqual(page.errors, []);
    } finally {
      await CloseBrowser(firefox);
    }
  }
  assert.deepEqual(wrong, []);
});
