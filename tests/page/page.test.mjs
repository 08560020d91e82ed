// The page in real browsers, driven with real pointer and key events, compared with the desktop
// program in a private X server where both are shown the same input. Every test runs in each
// browser of the table below, and its name begins with the browser's.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { CaptureDesktop, DesktopClick, DesktopMove, StartDesktop, StopDesktop } from '../../tools/page/harness/desktop.mjs';
import { IsF3Line, kSettleMs, kStatus } from '../../tools/page/harness/facts.mjs';
import {
  AskF3, CapturePage, Click, Key, Move, OpenBrowser, OpenFirefox, OpenPage, Remedy, SettledPicture, Status,
  WaitForPicture, WaitForStatus,
} from '../../tools/page/harness/page.mjs';
import {
  kAgenteButtonX, kButtonY, kObstaculoButtonX, kRunButtonX, kSceneCentre,
} from '../../tools/page/harness/layout.mjs';
import { PixelAt } from '../../tools/page/harness/pictures.mjs';
import { BrowserForTests, OpenPageFor } from './browser.mjs';
import {
  Alike, AssertPictures, CentreOfChange, FarApartMoreThan, kFarApart, Likeness, WithinBounds,
} from './likeness.mjs';

const kPageDir = process.env.CORVANE_PAGE_DIR;
const kDesktopProgram = process.env.CORVANE_DESKTOP;
const kSourceDir = new URL('../..', import.meta.url).pathname;

// The browsers the page is tested in: how each is opened, and the console remark it makes of
// the tests' own reading back of the picture (none besides may warn).
const kBrowsers = [
  { name: 'Chromium', open: OpenBrowser, readBackRemark: /GPU stall due to ReadPixels/ },
  // Shown in a private X server, where it draws WebGL in software.
  { name: 'Firefox', open: OpenFirefox, readBackRemark: null },
];

const kGoalPixel = kSceneCentre;  // the goal starts at the world's origin

// Pictures of different scenes: at least this share of pixels far apart.
const kDifferentShare = 0.2;

// The goal marker spins in run mode at a pace set by each program's own frame rate.
const kNotGoal = () => false;
const kGoalMarker = (x, y) => Math.abs(x - kGoalPixel) < 24 && Math.abs(y - kGoalPixel) < 24;

// The ground's colour tells the modes apart: placing and run mode paint it differently.
const GroundColour = (p) => PixelAt(p, 40, 40).join();

before(() => {
  assert.ok(kDesktopProgram && existsSync(kDesktopProgram),
    `no desktop program at ${kDesktopProgram}: build it first (cmake --workflow --preset test)`);
});

// Before its first frame a program shows (nearly) one colour, which stays put as well as any
// drawn frame does; every frame has a toolbar on its ground, so no colour covers it all.
const kUndrawnShare = 0.99;  // of pixels the colour of the top-left one
function Drawn(p) {
  let same = 0;
  for (let i = 0; i < p.rgb.length; i += 3) {
    if (p.rgb[i] === p.rgb[0] && p.rgb[i + 1] === p.rgb[1] && p.rgb[i + 2] === p.rgb[2]) ++same;
  }
  return same < kUndrawnShare * (p.rgb.length / 3);
}

// A program's picture once it has drawn and taken all the input sent: two captures a moment
// apart agree.
const Settled = (capture, ignore) => SettledPicture(capture,
  (previous, now) => Drawn(now) && Likeness(previous, now, 0, ignore).farShare === 0);

const SettledDesktop = (desktop, ignore) => Settled(() => CaptureDesktop(desktop), ignore);
const SettledPage = (page, ignore) => Settled(() => CapturePage(page), ignore);

// How far either side of the pixels clicked a side's band reaches: the camera's perspective draws
// a side up to 8 pixels nearer the middle than the pixel clicked, as far from it as these
// rectangles go, and the two rasterisers may place an edge a pixel apart.
const kSideReach = 12;

// The bands about the four sides of the rectangle with corners (x1, y1) and (x2, y2), each as the
// pixels to leave out of a comparison about that side alone. The corners, where two sides meet,
// are left out of all four, so that a side missing shows in its own band alone.
function OutsideSides({ x1, y1, x2, y2 }) {
  const [left, right, top, bottom] = [Math.min(x1, x2), Math.max(x1, x2), Math.min(y1, y2), Math.max(y1, y2)];
  const r = kSideReach;
  const Band = (xFrom, xTo, yFrom, yTo) => (x, y) => x < xFrom || x > xTo || y < yFrom || y > yTo;
  return {
    top: Band(left + r, right - r, top - r, top + r), bottom: Band(left + r, right - r, bottom - r, bottom + r),
    left: Band(left - r, left + r, top + r, bottom - r), right: Band(right - r, right + r, top + r, bottom - r),
  };
}

// Each side of a rectangle drawn from a click to where the pointer stopped, page against desktop,
// so that a side missing or misplaced weighs enough to be seen and named.
function AssertSidesAlike(what, shown, desktopShown, rectangle) {
  for (const [side, outside] of Object.entries(OutsideSides(rectangle))) {
    AssertPictures(`${what}, its ${side} side`, shown, desktopShown, { ignore: outside, names: ['page', 'desktop'] });
  }
}

for (const { name, open, readBackRemark } of kBrowsers) {
  describe(name, () => {
    const browser = BrowserForTests(kPageDir, open);

    // Shows both the same clicks and pointer moves; resolves to the two pictures once each has
    // taken all of it.
    async function SameInputBothWays(steps, ignore = kNotGoal) {
      const page = await OpenPage(browser);
      let desktop = null;
      try {
        assert.equal(await Status(page), kStatus.running);
        desktop = await StartDesktop(kDesktopProgram, kSourceDir);
        for (const [kind, x, y, button] of steps) {
          if (kind === 'click') {
            await Click(page, x, y, button === 3 ? 'right' : 'left');
            DesktopClick(desktop, button ?? 1, x, y);
          } else {
            await Move(page, x, y);
            DesktopMove(desktop, x, y);
          }
        }
        const shown = await SettledPage(page, ignore);
        const desktopShown = await SettledDesktop(desktop, ignore);
        assert.deepEqual(page.errors, []);
        return { shown, desktopShown, page };
      } finally {
        if (desktop !== null) StopDesktop(desktop);
        await page.page.close();
      }
    }

    // The page's picture against the desktop's, by the bounds of Alike.
    const AssertLikeDesktop = (what, shown, desktopShown, ignore) => AssertPictures(`${name}: ${what}, page against desktop`,
      shown, desktopShown, { ignore, names: ['page', 'desktop'] });

    test(`${name}: the first frame matches the desktop program's, and a run-mode frame does not`, async (t) => {
      const page = await OpenPageFor(t, browser);
      assert.equal(await Status(page), kStatus.running);
      const first = await SettledPage(page, kNotGoal);
      const desktop = await StartDesktop(kDesktopProgram, kSourceDir);
      let desktopFirst;
      try {
        desktopFirst = await SettledDesktop(desktop, kNotGoal);
      } finally {
        StopDesktop(desktop);
      }
      AssertLikeDesktop('first frame', first, desktopFirst);

      // The tolerance tells scenes apart: the ground of run mode is far from the first frame.
      await Click(page, kRunButtonX, kButtonY);
      const running = await WaitForPicture(() => CapturePage(page),
        (p) => Likeness(p, desktopFirst, kFarApart).farShare > kDifferentShare);
      AssertPictures(`${name}: a run-mode frame against the desktop's first`, running, desktopFirst,
        { holds: (likeness) => !WithinBounds(likeness), names: ['page', 'desktop'] });
      assert.deepEqual(page.errors, []);
    });

    test(`${name}: agents, an obstacle and an open obstacle preview look as on the desktop`, async () => {
      // The preview's free corner must end where the pointer stops.
      const preview = { x1: 350, y1: 90, x2: 520, y2: 230 };
      const { shown, desktopShown } = await SameInputBothWays([
        ['click', 200, 200], ['click', 430, 300], ['click', 150, 420],
        ['click', kObstaculoButtonX, kButtonY],
        ['click', 90, 470], ['click', 260, 540],
        ['click', preview.x1, preview.y1], ['move', 420, 160], ['move', preview.x2, preview.y2],
      ]);
      AssertLikeDesktop('edited scene', shown, desktopShown);
      // The preview is a small share of the canvas: each of its sides compared alone.
      AssertSidesAlike(`${name}: the obstacle preview, page against desktop`, shown, desktopShown, preview);
    });

    test(`${name}: an open selection box looks as on the desktop, its corner where the pointer stopped`, async () => {
      const box = { x1: 110, y1: 90, x2: 270, y2: 230 };
      const { shown, desktopShown } = await SameInputBothWays([
        ['click', kRunButtonX, kButtonY],
        ['click', box.x1, box.y1], ['move', 200, 160], ['move', box.x2, box.y2],
      ], kGoalMarker);
      AssertLikeDesktop('selection box scene', shown, desktopShown, kGoalMarker);
      // The outline is thin: compare about each of its sides alone, then about the box, where a
      // missing side or a misplaced corner weighs enough.
      AssertSidesAlike(`${name}: the selection box, page against desktop`, shown, desktopShown, box);
      const outsideBox = (x, y) => x < 90 || x > 290 || y < 70 || y > 250;
      AssertLikeDesktop('about the selection box', shown, desktopShown, outsideBox);
    });

    // Rows of agents closer than a highlight is wide: each agent's highlight lies over the sprites
    // of those placed before it, and its own sprite over that highlight.
    function CrowdedClicks() {
      const clicks = [];
      for (let row = 0; row < 6; ++row) {
        for (let column = 0; column < 8; ++column) clicks.push(['click', 220 + 14 * column + 5 * row, 220 + 16 * row]);
      }
      return clicks;
    }

    test(`${name}: many selected agents overlapping look as on the desktop, each over the ones before it`, async () => {
      const { shown, desktopShown } = await SameInputBothWays(CrowdedClicks());
      AssertLikeDesktop('crowded agents', shown, desktopShown);
      // The crowd alone, where a highlight drawn above the wrong sprite weighs enough.
      const outsideCrowd = (x, y) => x < 190 || x > 370 || y < 190 || y > 330;
      AssertLikeDesktop('about the crowd', shown, desktopShown, outsideCrowd);
    });

    test(`${name}: a left click places an agent there`, async (t) => {
      const page = await OpenPageFor(t, browser);
      const empty = await SettledPage(page, kNotGoal);
      await Click(page, 160, 160);
      const placed = await WaitForPicture(() => CapturePage(page),
        (p) => CentreOfChange(empty, p, kFarApart).count > 100);
      const change = CentreOfChange(empty, placed, kFarApart);
      // The selected agent's highlight and its turned sprite, about the click and nowhere else.
      assert.ok(change.count > 100, JSON.stringify(change));
      assert.ok(Math.abs(change.x - 160) < 8 && Math.abs(change.y - 160) < 8, JSON.stringify(change));
      assert.deepEqual(page.errors, []);
    });

    test(`${name}: the toolbar switches modes, and the ground changes in run mode`, async (t) => {
      const page = await OpenPageFor(t, browser);
      const placing = await SettledPage(page, kNotGoal);
      await Click(page, kRunButtonX, kButtonY);
      const running = await WaitForPicture(() => CapturePage(page),
        (p) => GroundColour(p) !== GroundColour(placing));
      assert.notEqual(GroundColour(running), GroundColour(placing));
      // The lit button moves from the first to the third.
      assert.notEqual(PixelAt(running, kRunButtonX, kButtonY).join(), PixelAt(placing, kRunButtonX, kButtonY).join());
      assert.notEqual(PixelAt(running, kAgenteButtonX, kButtonY).join(), PixelAt(placing, kAgenteButtonX, kButtonY).join());

      await Click(page, kObstaculoButtonX, kButtonY);
      const obstacles = await WaitForPicture(() => CapturePage(page),
        (p) => GroundColour(p) === GroundColour(placing));
      assert.equal(GroundColour(obstacles), GroundColour(placing));
      assert.notEqual(PixelAt(obstacles, kObstaculoButtonX, kButtonY).join(),
        PixelAt(placing, kObstaculoButtonX, kButtonY).join());
      assert.deepEqual(page.errors, []);
    });

    test(`${name}: in run mode the agent walks toward the goal`, async (t) => {
      const page = await OpenPageFor(t, browser);
      const placing = await SettledPage(page, kNotGoal);
      await Click(page, kRunButtonX, kButtonY);
      // A click reaches the page some frames before the page draws it, more on a busy machine:
      // wait for the drawing, not for a time.
      const ground = await WaitForPicture(() => CapturePage(page),
        (p) => GroundColour(p) !== GroundColour(placing));
      // The spinning goal marker and the toolbar change on their own: look elsewhere.
      const ignore = (x, y) => kGoalMarker(x, y) || y > 570;
      await Click(page, kAgenteButtonX, kButtonY);
      await Click(page, 80, kGoalPixel);
      await Click(page, kRunButtonX, kButtonY);
      const agentAt = (p) => CentreOfChange(ground, p, kFarApart, ignore);
      const start = agentAt(await WaitForPicture(() => CapturePage(page),
        (p) => GroundColour(p) === GroundColour(ground) && agentAt(p).count > 50));
      // Its pace depends on the frame rate the page reaches on a busy machine: wait for the way,
      // not for a time.
      const seen = [start];
      const arrived = agentAt(await WaitForPicture(() => CapturePage(page), (p) => {
        seen.push(agentAt(p));
        return seen.at(-1).x - start.x > 60;
      }));
      console.log(`${name}: agent's centre, x: ${seen.map((p) => p.x?.toFixed(1)).join(', ')}`);
      for (const p of seen) assert.ok(p.count > 50 && Math.abs(p.y - kGoalPixel) < 12, JSON.stringify(p));
      // Never back, and well on its way toward the goal.
      for (let i = 1; i < seen.length; ++i) assert.ok(seen[i].x >= seen[i - 1].x - 0.5, JSON.stringify(seen));
      assert.ok(arrived.x - start.x > 60 && arrived.x < kGoalPixel, JSON.stringify(arrived));
      assert.deepEqual(page.errors, []);
    });

    test(`${name}: a right click sends the selected agent to a goal set there, and space clears the scene`, async (t) => {
      const page = await OpenPageFor(t, browser);
      assert.equal(await Status(page), kStatus.running);
      const empty = await SettledPage(page, kNotGoal);
      // The run-mode ground, the goal still in the middle.
      await Click(page, kRunButtonX, kButtonY);
      const ground = await WaitForPicture(() => CapturePage(page), (p) => GroundColour(p) !== GroundColour(empty));
      // An agent right of the middle heads left for the goal there, until a right click sets the
      // goal right of it. Look at the band it walks along, away from the goal's two places.
      const placed = 400;
      const goal = 560;
      await Click(page, kAgenteButtonX, kButtonY);
      await Click(page, placed, kSceneCentre);
      await Click(page, kRunButtonX, kButtonY);
      await Click(page, goal, kSceneCentre, 'right');
      const ignore = (x, y) => Math.abs(y - kSceneCentre) > 24 || kGoalMarker(x, y) || x > goal - 30;
      const agentAt = (p) => CentreOfChange(ground, p, kFarApart, ignore);
      const walked = agentAt(await WaitForPicture(() => CapturePage(page),
        (p) => GroundColour(p) === GroundColour(ground) && agentAt(p).x - placed > 60));
      assert.ok(walked.x - placed > 60, `the agent placed at x ${placed} is at ${JSON.stringify(walked)}, ` +
        `not on its way to the goal set at x ${goal}`);

      // Space: the scene as it was at the start, placing agents again.
      await Key(page, ' ');
      const cleared = await WaitForPicture(() => CapturePage(page), (p) => Alike(p, empty));
      AssertPictures(`${name}: the scene cleared by space, against the scene at the start`, cleared, empty,
        { names: ['cleared', 'start'] });
      assert.deepEqual(page.errors, []);
    });

    // The console's warnings but the browser's remark on the tests' reading the picture back.
    const Warnings = (page) => page.warnings.filter((line) => readBackRemark === null || !readBackRemark.test(line));

    test(`${name}: a start and a short session print no warning and no error to the console`, async (t) => {
      const page = await OpenPageFor(t, browser);
      await Click(page, 200, 200);
      await Click(page, 260, 240);
      await Click(page, kObstaculoButtonX, kButtonY);
      await Click(page, 100, 100);
      await Move(page, 160, 150);
      await Click(page, 170, 160);
      await Click(page, kRunButtonX, kButtonY);
      await Click(page, 150, 150);
      await Move(page, 300, 300);
      await Click(page, 310, 310);
      await Click(page, 500, 420, 'right');
      await AskF3(page);
      await CapturePage(page);
      await Key(page, ' ');
      await sleep(kSettleMs);
      assert.equal(await Status(page), kStatus.running);
      assert.deepEqual(Warnings(page), []);
      assert.deepEqual(page.errors, []);
    });

    test(`${name}: F3 prints the three lines to the console and shows them on the page`, async (t) => {
      const page = await OpenPageFor(t, browser);
      await Move(page, 160, 480);
      const { lines } = await AskF3(page);
      assert.deepEqual(page.console.filter(IsF3Line), lines);
      assert.equal(lines[0], 'PIXELS: x 160,y 480');
      assert.equal(lines[1], 'RELATIVO: x -1.000000,y -1.000000');
      assert.match(lines[2], /^FPS: \d+$/);
      assert.equal(await page.page.$eval('#output', (e) => e.textContent), lines.join('\n'));
      assert.deepEqual(page.errors, []);
    });

    test(`${name}: Escape ends Corvane: the page says so and how to start again, stops drawing and throws nothing`, async (t) => {
      const page = await OpenPageFor(t, browser);
      await Click(page, kRunButtonX, kButtonY);
      // The goal marker spins in run mode (once the first frame rate is measured), so frames a
      // moment apart differ while Corvane runs.
      const a = await CapturePage(page);
      const b = await WaitForPicture(() => CapturePage(page), (p) => !p.rgb.equals(a.rgb));
      assert.notDeepEqual(a.rgb, b.rgb);

      await Key(page, 'Escape');
      await WaitForStatus(page, kStatus.ended);
      // Like the desktop window that closes, the canvas is left empty, and input does nothing more.
      const ended = await CapturePage(page);
      assert.ok(ended.rgb.every((v) => v === 0));
      await sleep(500);
      await Click(page, 160, 160);
      await Key(page, ' ');
      await sleep(kSettleMs);
      assert.deepEqual((await CapturePage(page)).rgb, ended.rgb);
      assert.deepEqual(page.errors, []);
      assert.deepEqual(Warnings(page), []);

      // It says how to start again, and its Reload button does.
      assert.equal(await Remedy(page), 'Reload the page to start it again.');
      await Promise.all([page.page.waitForNavigation(), page.page.click('#reload')]);
      await WaitForStatus(page, kStatus.running);
    });

    test(`${name}: with an image missing or unreadable, the page says Corvane could not load it, and why`, async (t) => {
      // [what is done to the packed images before the program starts, what the page must say]
      const cases = [
        [(module) => { module.onRuntimeInitialized = () => FS.unlink('/imagens/goal.tga'); },
          /^imagens\/goal\.tga: cannot open \(No such file or directory\)\. /],
        [(module) => { module.onRuntimeInitialized = () => FS.writeFile('/imagens/agente/00.tga', new Uint8Array(3)); },
          /^imagens\/agente\/00\.tga: file of 3 bytes ends before its pixel depth\. /],
      ];
      for (const [spoil, said] of cases) {
        const page = await OpenPageFor(t, browser, spoil);
        assert.equal(await Status(page), kStatus.noImages);
        assert.match(await Remedy(page), said);
        assert.match(await Remedy(page), /build the page again \(\.\/run web\)/);
        assert.deepEqual(page.errors, []);
        await page.page.close();
      }
    });

    // Counts the page's frames (each begins by clearing the canvas) between the browser's
    // animation frames.
    function CountFramesPerAnimationFrame() {
      window.framesSinceAnimationFrame = 0;
      const clear = WebGLRenderingContext.prototype.clear;
      WebGLRenderingContext.prototype.clear = function (mask) {
        ++window.framesSinceAnimationFrame;
        return clear.call(this, mask);
      };
    }

    test(`${name}: the page draws one frame per animation frame of the browser, so every frame drawn is shown`, async (t) => {
      const page = await OpenPageFor(t, browser);
      await page.page.evaluate(CountFramesPerAnimationFrame);
      await SettledPage(page, kNotGoal);
      // In the browser's animation frames, after the page's own: how many frames each interval held.
      const counts = await page.page.evaluate(() => new Promise((resolve) => {
        const seen = [];
        const start = performance.now();
        const tick = () => {
          seen.push(window.framesSinceAnimationFrame);
          window.framesSinceAnimationFrame = 0;
          if (performance.now() - start < 2000) requestAnimationFrame(tick);
          else resolve(seen.slice(1));
        };
        requestAnimationFrame(tick);
      }));
      console.log(`${name}: frames drawn between animation frames: ${counts.join(' ')}`);
      assert.ok(counts.length > 10, JSON.stringify(counts));
      assert.ok(counts.every((n) => n <= 1), JSON.stringify(counts));
      // And it keeps drawing: nearly every animation frame brought a frame.
      assert.ok(counts.filter((n) => n === 1).length >= 0.9 * counts.length, JSON.stringify(counts));
      assert.deepEqual(page.errors, []);
    });
  });
}
