// The page on screens other than a 640-pixel desktop, in headless Chromium: a phone's narrow
// viewport with touch, a device pixel ratio of 2, a narrow window. The scene stays 640 by 640
// scene pixels; only how it is shown and where a pointer lands in it change. Points are CSS
// pixels on the canvas, from its top-left corner.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { IsF3Line } from '../../tools/page/harness/facts.mjs';
import {
  AskF3, CaptureCanvas, Click, LongPress, Move, SettledPicture, Tap, TwoFingerTap, WaitForPicture,
} from '../../tools/page/harness/page.mjs';
import {
  kCanvasSize, kObstaculoButton, kRunButton, kSceneCentre, kWorldUnitsPerPixel,
} from '../../tools/page/harness/layout.mjs';
import { PixelAt } from '../../tools/page/harness/pictures.mjs';
import { BrowserForTests, OpenPageFor } from './browser.mjs';
import { CentreOfChange, kFarApart, Likeness } from './likeness.mjs';

const kScene = kCanvasSize;  // scene pixels, both sides
const kFocusFrame = 3;  // CSS pixels around the canvas, on each side, kept for its focus frame
const kNearlyAlike = 16;  // channel difference: what two drawings of the same scene may differ by

const kPhone = { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const kPhoneSide = kPhone.width - 2 * kFocusFrame;  // CSS pixels: the canvas's side on the phone
// A window whose canvas is 400 pixels wide, 5 / 8 of the scene's.
const kNarrowSide = 400;
const kNarrow = { width: kNarrowSide + 2 * kFocusFrame, height: 800 };
const kDesktop = { width: 800, height: 900, deviceScaleFactor: 1 };

// A patch of ground, in scene pixels.
const kGround = { x: 40, y: 40 };

// A scene point as CSS pixels on a canvas shown `side` CSS pixels wide.
const OnScreen = (p, side) => ({ x: (p.x * side) / kScene, y: (p.y * side) / kScene });

async function CanvasBox(page) {
  return page.page.$eval('#canvas', (e) => ({ ...e.getBoundingClientRect().toJSON(), drawn: e.width }));
}

// The picture once two captures a moment apart agree.
const Settled = (page) => SettledPicture(() => CaptureCanvas(page));

// The pointer position Corvane itself reports (F3's first line), in scene pixels.
async function ReportedPointer(page) {
  const { pixels, lines } = await AskF3(page);
  assert.ok(pixels !== undefined, `F3's first line gives no pointer: ${lines[0]}`);
  return pixels;
}

const PassiveWarnings = (page) => page.console.filter((line) => /passive event listener/.test(line));

const browser = BrowserForTests(process.env.CORVANE_PAGE_DIR);

test('on a 360-pixel phone the whole scene fits the screen, square, drawn at its pixel ratio, and its toolbar works', async (t) => {
  const page = await OpenPageFor(t, browser, null, kPhone);
  // Laid out at the phone's own width, not a desktop's 980 pixels scaled down.
  assert.equal(await page.page.evaluate(() => window.innerWidth), kPhone.width);
  const box = await CanvasBox(page);
  assert.deepEqual([box.x, box.y, box.width, box.height], [kFocusFrame, kFocusFrame, kPhoneSide, kPhoneSide]);
  assert.equal(box.drawn, kPhoneSide * kPhone.deviceScaleFactor);
  assert.ok(await page.page.evaluate(() => document.documentElement.scrollWidth) <= kPhone.width);

  const placing = await Settled(page);
  const groundAt = (p) => PixelAt(p, kGround.x, kGround.y).join();
  const run = OnScreen(kRunButton, kPhoneSide);
  await Tap(page, run.x, run.y);
  const running = await WaitForPicture(() => CaptureCanvas(page), (p) => groundAt(p) !== groundAt(placing));
  assert.notEqual(groundAt(running), groundAt(placing));
  assert.deepEqual(PassiveWarnings(page), []);
  assert.deepEqual(page.errors, []);
});

test('a tap or a click lands on the scene pixel under it, at any size the canvas is shown', async (t) => {
  // [viewport, the canvas's side, how, points in CSS pixels]
  const cases = [
    [{ ...kDesktop, hasTouch: true }, kScene, 'tap', [[200, 200], [17, 623], [639, 0]]],
    [kPhone, kPhoneSide, 'tap', [[112, 112], [45, 45], [180, 90], [353, 200]]],
    [kNarrow, kNarrowSide, 'click', [[250, 250], [1, 399], [237, 381]]],
    [{ width: 1000, height: 500, deviceScaleFactor: 1.5 }, 494, 'click', [[100, 400], [493, 13]]],
  ];
  for (const [viewport, shown, how, points] of cases) {
    const page = await OpenPageFor(t, browser, null, viewport);
    const { width: side } = await CanvasBox(page);
    assert.equal(side, shown, JSON.stringify(viewport));
    for (const [x, y] of points) {
      if (how === 'tap') await Tap(page, x, y);
      else await Move(page, x, y);
      const expected = { x: Math.floor((x * kScene) / side), y: Math.floor((y * kScene) / side) };
      assert.deepEqual(await ReportedPointer(page), expected, `${how} at ${x},${y} on ${JSON.stringify(viewport)}`);
    }
    assert.deepEqual(PassiveWarnings(page), []);
    assert.deepEqual(page.errors, []);
    await page.page.close();
  }
});

test('a window made narrower while Corvane runs shows the same scene, fitted and mapped anew', async (t) => {
  const narrow = kNarrow;
  const fresh = await OpenPageFor(t, browser, null, narrow);
  const freshPicture = await Settled(fresh);
  await fresh.page.close();

  const page = await OpenPageFor(t, browser, null, kDesktop);
  await Settled(page);
  await page.page.setViewport(narrow);
  await page.page.waitForFunction((side) => document.getElementById('canvas').width === side, {}, kNarrowSide);
  const resized = await Settled(page);
  assert.equal(Likeness(resized, freshPicture, kFarApart).farShare, 0);
  await Move(page, 250, 250);
  assert.deepEqual(await ReportedPointer(page), { x: 400, y: 400 });
  assert.deepEqual(page.errors, []);
});

test('an agent placed by a tap on a phone shows under the finger', async (t) => {
  const page = await OpenPageFor(t, browser, null, kPhone);
  const empty = await Settled(page);
  const finger = { x: 90, y: 150 };
  await Tap(page, finger.x, finger.y);
  const placed = await WaitForPicture(() => CaptureCanvas(page),
    (p) => CentreOfChange(empty, p, kFarApart).count > 100);
  const change = CentreOfChange(empty, placed, kFarApart);
  const scale = kPhone.deviceScaleFactor;
  assert.ok(Math.abs(change.x - finger.x * scale) < 8 && Math.abs(change.y - finger.y * scale) < 8,
    JSON.stringify(change));
});

// Mean difference of each pixel from the mean of its 2 by 2 block: the detail that only a picture
// drawn at twice the resolution has, and a stretched one lacks.
function FineDetail(p) {
  let sum = 0;
  for (let y = 0; y + 1 < p.height; y += 2) {
    for (let x = 0; x + 1 < p.width; x += 2) {
      for (let c = 0; c < 3; ++c) {
        const v = [[0, 0], [1, 0], [0, 1], [1, 1]].map(([dx, dy]) => p.rgb[((y + dy) * p.width + x + dx) * 3 + c]);
        const mean = (v[0] + v[1] + v[2] + v[3]) / 4;
        for (const q of v) sum += Math.abs(q - mean);
      }
    }
  }
  return sum / (p.width * p.height * 3);
}

// Each 2 by 2 block of a picture as one pixel.
function Halved(p) {
  const width = p.width / 2;
  const height = p.height / 2;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 3; ++c) {
        let sum = 0;
        for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) sum += p.rgb[((2 * y + dy) * p.width + 2 * x + dx) * 3 + c];
        rgb[(y * width + x) * 3 + c] = Math.round(sum / 4);
      }
    }
  }
  return { width, height, rgb };
}

test('at a device pixel ratio of 2 the scene is drawn at twice the pixels, sharp, and the same', async (t) => {
  const pictures = [];
  for (const deviceScaleFactor of [1, 2]) {
    const page = await OpenPageFor(t, browser, null, { ...kDesktop, deviceScaleFactor });
    assert.equal((await CanvasBox(page)).drawn, kScene * deviceScaleFactor);
    pictures.push(await Settled(page));
    await page.page.close();
  }
  const [single, double] = pictures;
  assert.equal(double.width, 2 * kScene);
  // Measured on the first frame: 0.68 of the detail at a ratio of 1 when drawn at 1280 pixels,
  // 0.33 when 640 pixels are stretched.
  const detail = FineDetail(double) / FineDetail(single);
  console.log(`fine detail at a pixel ratio of 2, against 1: ${detail.toFixed(2)}`);
  assert.ok(detail > 0.5, `${detail}`);
  const likeness = Likeness(Halved(double), single, kFarApart);
  console.log(`the halved picture against the one at a ratio of 1: mean difference ${likeness.mean.toFixed(2)}, ` +
    `${(100 * likeness.farShare).toFixed(2)}% of pixels far apart`);
  assert.ok(likeness.mean < 2 && likeness.farShare < 0.002, JSON.stringify(likeness));
});

// The page picks the level of detail of the agents' images from the drawing buffer's size, which a
// narrower window changes while Corvane runs.
test('agents drawn after the window narrows look as in a page opened narrow', async (t) => {
  const narrow = kNarrow;
  // Scene points whose CSS pixels are whole at either size (400 / 640 = 5 / 8).
  const agents = [{ x: 200, y: 200 }, { x: 328, y: 264 }, { x: 416, y: 376 }];
  const PlaceAgents = async (page, side) => {
    for (const a of agents) {
      const at = OnScreen(a, side);
      await Click(page, at.x, at.y);
    }
  };
  const fresh = await OpenPageFor(t, browser, null, narrow);
  await PlaceAgents(fresh, kNarrowSide);
  const freshPicture = await Settled(fresh);
  await fresh.page.close();

  const page = await OpenPageFor(t, browser, null, kDesktop);
  await PlaceAgents(page, kScene);
  await Settled(page);
  await page.page.setViewport(narrow);
  await page.page.waitForFunction((side) => document.getElementById('canvas').width === side, {}, kNarrowSide);
  const narrowed = await Settled(page);
  const likeness = Likeness(narrowed, freshPicture, kNearlyAlike);
  console.log(`narrowed against opened narrow: mean difference ${likeness.mean.toFixed(3)}, ` +
    `${(100 * likeness.farShare).toFixed(3)}% of pixels more than ${kNearlyAlike} apart`);
  assert.equal(likeness.farShare, 0);
  assert.deepEqual(page.errors, []);
});

test('on a touch screen a long press or a two-finger tap acts as the right button', async (t) => {
  const button = OnScreen(kObstaculoButton, kPhoneSide);
  const a = { x: 40, y: 60 };
  const b = { x: 200, y: 90 };
  const c = { x: 80, y: 180 };
  const d = { x: 150, y: 260 };
  // The right button drops a half-drawn obstacle: after it, taps at c and d make the one
  // obstacle that the same two taps alone make.
  const Scene = async (rightButton) => {
    const page = await OpenPageFor(t, browser, null, kPhone);
    await Tap(page, button.x, button.y);
    if (rightButton !== null) {
      await Tap(page, a.x, a.y);
      await rightButton(page);
    }
    await Tap(page, c.x, c.y);
    await Tap(page, d.x, d.y);
    const picture = await Settled(page);
    assert.deepEqual(PassiveWarnings(page), []);
    assert.deepEqual(page.errors, []);
    await page.page.close();
    return picture;
  };
  const alone = await Scene(null);
  const afterLongPress = await Scene((page) => LongPress(page, b.x, b.y));
  const afterTwoFingers = await Scene((page) => TwoFingerTap(page, b, { x: b.x + 60, y: b.y + 40 }));
  assert.equal(Likeness(afterLongPress, alone, kFarApart).farShare, 0);
  assert.equal(Likeness(afterTwoFingers, alone, kFarApart).farShare, 0);
  // A tap in its place closes the obstacle at b instead: the pictures differ.
  const afterTap = await Scene((page) => Tap(page, b.x, b.y));
  assert.ok(Likeness(afterTap, alone, kFarApart).farShare > 0.001);
});

// A tap on one of the page's own buttons, at its middle, with a real finger.
async function TapButton(page, selector) {
  const box = await page.page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());
  await page.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

test('on a 400-pixel phone Clear and Where / frame rate do what space and F3 do, beside the scene', async (t) => {
  const kFingerPx = 44;  // CSS pixels: the least a control a finger aims at should measure
  const phone = { width: 400, height: 800, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const page = await OpenPageFor(t, browser, null, phone);
  const canvas = await CanvasBox(page);
  for (const selector of ['#clear', '#report']) {
    const box = await page.page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());
    assert.ok(box.top >= canvas.bottom && box.bottom <= phone.height, `${selector} ${JSON.stringify(box)}`);
    assert.ok(box.height >= kFingerPx, `${selector} ${JSON.stringify(box)}`);
  }

  const empty = await Settled(page);
  const finger = { x: 150, y: 120 };
  for (const [dx, dy] of [[0, 0], [60, 30], [-40, 70]]) await Tap(page, finger.x + dx, finger.y + dy);
  const placed = await Settled(page);
  assert.ok(Likeness(placed, empty, kFarApart).farShare > 0.001, 'no agents placed');

  // F3's three lines, the pointer where the last finger lifted.
  const printed = page.console.length;
  const { lines, world } = await AskF3(page, () => TapButton(page, '#report'));
  const at = { x: Math.floor(((finger.x - 40) * kScene) / canvas.width), y: Math.floor(((finger.y + 70) * kScene) / canvas.width) };
  const f3Lines = page.console.slice(printed).filter(IsF3Line);
  assert.equal(f3Lines.length, 3, f3Lines.join('\n'));
  assert.equal(lines[0], `PIXELS: x ${at.x},y ${at.y}`);
  // World units from the scene's middle, y up.
  assert.ok(world !== undefined, lines[1]);
  assert.ok(Math.abs(world.x - (at.x - kSceneCentre) * kWorldUnitsPerPixel) < 1e-5, lines[1]);
  assert.ok(Math.abs(world.y - (kSceneCentre - at.y) * kWorldUnitsPerPixel) < 1e-5, lines[1]);
  assert.match(lines[2], /^FPS: \d+$/);

  // Clear: the scene as it was before the taps.
  await TapButton(page, '#clear');
  const cleared = await WaitForPicture(() => CaptureCanvas(page), (p) => Likeness(p, empty, kFarApart).farShare === 0);
  assert.equal(Likeness(cleared, empty, kFarApart).farShare, 0);
  assert.deepEqual(PassiveWarnings(page), []);
  assert.deepEqual(page.errors, []);
});
