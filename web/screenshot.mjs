// Takes the README's picture of the page (docs/web.png) in headless Chromium: a dozen agents and
// an obstacle, placed with real clicks, walking toward the goal. Run after building the page:
// node web/screenshot.mjs [build/web/page] [docs/web.png]
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { kAgenteButton, kCanvasSize, kObstaculoButton, kRunButton } from './harness/layout.mjs';
import { Click, CloseBrowser, OpenBrowser, OpenPage } from './harness/page.mjs';

const kWalkMs = 2500;  // ms of walking before the picture
const kPageSize = { width: kCanvasSize, height: 820 };  // pixels: the canvas and the lines beneath it

const root = new URL('..', import.meta.url);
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
  await page.page.mouse.move(520, 470);
  await page.page.keyboard.press('F3');
  await sleep(200);
  await page.page.screenshot({ path: picture, clip: { x: 0, y: 0, ...kPageSize } });
  console.log(`wrote ${picture}`);
} finally {
  await CloseBrowser(browser);
}
