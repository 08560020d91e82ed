// The page in Firefox, as a person who uses it would open it: shown in a private X server, so it
// draws WebGL in software, and driven with real pointer and key events. Its pictures are held to
// the desktop program's as Chromium's are.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { CaptureDesktop, DesktopClick, DesktopMove, StartDesktop, StopDesktop } from '../../tools/page/harness/desktop.mjs';
import {
  CapturePage, Click, CloseBrowser, Key, Move, OpenFirefox, OpenPage, SettledPicture, Status,
  WaitForPicture,
} from '../../tools/page/harness/page.mjs';
import { kObstaculoButtonX, kButtonY, kRunButtonX, kSceneCentre } from '../../tools/page/harness/layout.mjs';
import { Alike, CentreOfChange, kFarApart, Likeness } from './likeness.mjs';

const kPageDir = process.env.CORVANE_PAGE_DIR;
const kDesktopProgram = process.env.CORVANE_DESKTOP;
const kSourceDir = new URL('../..', import.meta.url).pathname;

// A program's picture once it has drawn and taken all the input sent: two captures a moment
// apart agree.
const Settled = (capture) => SettledPicture(capture, (previous, now) => Likeness(previous, now, 0).farShare === 0);

let firefox;

before(async () => {
  assert.ok(kPageDir && existsSync(`${kPageDir}/index.html`), `no page built in ${kPageDir}`);
  assert.ok(kDesktopProgram && existsSync(kDesktopProgram), `no desktop program at ${kDesktopProgram}`);
  firefox = await OpenFirefox(kPageDir);
});

after(async () => {
  if (firefox) await CloseBrowser(firefox);
});

async function OpenInFirefox(t) {
  const page = await OpenPage(firefox);
  t.after(() => page.page.close());
  assert.equal(await Status(page), 'Corvane is running.');
  return page;
}

test('in Firefox, agents, an obstacle and an open obstacle preview look as on the desktop', async (t) => {
  const page = await OpenInFirefox(t);
  const desktop = await StartDesktop(kDesktopProgram, kSourceDir);
  try {
    const steps = [
      ['click', 200, 200], ['click', 430, 300], ['click', 150, 420],
      ['click', kObstaculoButtonX, kButtonY],
      ['click', 90, 470], ['click', 260, 540],
      ['click', 350, 90], ['move', 420, 160], ['move', 520, 230],
    ];
    for (const [kind, x, y] of steps) {
      if (kind === 'click') {
        await Click(page, x, y);
        DesktopClick(desktop, 1, x, y);
      } else {
        await Move(page, x, y);
        DesktopMove(desktop, x, y);
      }
    }
    const shown = await Settled(() => CapturePage(page));
    const desktopShown = await Settled(() => CaptureDesktop(desktop));
    const likeness = Likeness(shown, desktopShown, kFarApart);
    console.log(`edited scene, Firefox against desktop: mean difference ${likeness.mean.toFixed(2)}, ` +
      `${(100 * likeness.farShare).toFixed(2)}% of pixels far apart`);
    assert.ok(Alike(shown, desktopShown), JSON.stringify(likeness));
  } finally {
    StopDesktop(desktop);
  }
  assert.deepEqual(page.errors, []);
});

test('in Firefox, a right click sends the agent, F3 answers, space clears and Escape ends', async (t) => {
  const page = await OpenInFirefox(t);
  const empty = await Settled(() => CapturePage(page));
  // The agent starts left of the middle; the goal is set right of it.
  await Click(page, 80, kSceneCentre);
  await Click(page, kRunButtonX, kButtonY);
  await Click(page, 560, kSceneCentre, 'right');
  // The toolbar, the ground of run mode and the goal marker change on their own: look at the
  // band the agent walks along, left of the goal.
  const ignore = (x, y) => Math.abs(y - kSceneCentre) > 24 || x > 530;
  const agentAt = (p) => CentreOfChange(empty, p, kFarApart, ignore).x;
  const start = agentAt(await WaitForPicture(() => CapturePage(page), (p) => agentAt(p) !== undefined));
  await WaitForPicture(() => CapturePage(page), (p) => agentAt(p) - start > 60);

  await Move(page, 160, 480);
  await Key(page, 'F3');
  await page.page.waitForFunction(() => /FPS/.test(document.getElementById('output').textContent));
  const lines = page.console.filter((line) => /^(PIXELS|RELATIVO|FPS):/.test(line));
  assert.deepEqual(lines.slice(0, 2), ['PIXELS: x 160,y 480', 'RELATIVO: x -1.000000,y -1.000000']);
  assert.match(lines[2], /^FPS: \d+$/);

  // Space: the scene as it was at the start, placing agents again.
  await Key(page, ' ');
  const cleared = await WaitForPicture(() => CapturePage(page), (p) => Alike(p, empty));
  assert.ok(Alike(cleared, empty));

  await Key(page, 'Escape');
  await page.page.waitForFunction(() => document.getElementById('status').textContent === 'Corvane has ended.');
  assert.deepEqual(page.errors, []);
  assert.deepEqual(page.warnings, []);
});
