// Takes the README's picture of the page (docs/web.png) in headless Chromium: a dozen agents and
// an obstacle, placed with real clicks, walking toward the goal. Run after building the page:
// node tools/page/screenshot.mjs [build/web/page] [docs/web.png]
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { kAgenteButton, kObstaculoButton, kRunButton } from './harness/layout.mjs';
import { AskF3, Click, CloseBrowser, Move, OpenBrowser, OpenPage } from './harness/page.mjs';

const kWalkMs = 2500;  // ms of walking before the picture
const kMarginPx = 8;  // CSS pixels of the page below the lines F3 printed

const root = new URL('../..', import.meta.url);
const pageDir = process.argv[2] ?? fileURLToPath(new URL('build/web/page', root));
const picture = process.argv[3] ?? fileURLToPath(new URL('docs/web.png', root));
const browser = await OpenBrowser(pageDir);
try {
  const page = await OpenPage(browser);
  await Click(page, kObstaculoButton.x, kObstaculoButton.y);
  await Click(page, 250, 230);
  await Click(page, 330, 290);
  await Click(page, kAgenteButton.x, kAgenteButton.y);
  for (let i = 0; i < 12; ++i) await Click(page, 80 + 30 * (i % 4), 120 + 40 * Math.floor(i / 4));
  await Click(page, kRunButton.x, kRunButton.y);
  await Click(page, 520, 470, 'right');
  await sleep(kWalkMs);
  await Move(page, 520, 470);
  await AskF3(page);
  // The scene with its frame, and the page beneath it down to the lines F3 printed.
  const clip = await page.page.evaluate((margin) => {
    const stage = document.getElementById('stage').getBoundingClientRect();
    const output = document.getElementById('output').getBoundingClientRect();
    return { x: stage.left, y: 0, width: stage.width, height: output.bottom + margin };
  }, kMarginPx);
  await page.page.screenshot({ path: picture, clip });
  console.log(`wrote ${picture}`);
} finally {
  await CloseBrowser(browser);
}
