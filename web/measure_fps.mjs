// Measures the page's frame rate in headless Chromium with 100, 1000 and 2000 agents walking:
// places them with real clicks on a grid, switches to run mode, and reads F3's frame-rate line
// a few times. Run after building the page: node web/measure_fps.mjs [build/web/page]
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { Click, CloseBrowser, Key, OpenBrowser, OpenPage } from './tests/page.mjs';

const kCounts = [100, 1000, 2000];
const kReadings = 5;
const kSettleMs = 3000;  // ms in run mode before the first reading: the rate is measured each second
const kRunButton = { x: 380, y: 610 };
// The grid of clicks stays above the toolbar band.
const kGridLeft = 40;
const kGridTop = 40;
const kGridSize = 500;  // pixels, both sides

function GridPoint(i, count) {
  const side = Math.ceil(Math.sqrt(count));
  const step = kGridSize / side;
  return { x: Math.round(kGridLeft + (i % side) * step), y: Math.round(kGridTop + Math.floor(i / side) * step) };
}

async function FrameRateWith(browser, count) {
  const page = await OpenPage(browser);
  for (let i = 0; i < count; ++i) {
    const p = GridPoint(i, count);
    await Click(page, p.x, p.y);
  }
  await Click(page, kRunButton.x, kRunButton.y);
  await sleep(kSettleMs);
  const rates = [];
  for (let i = 0; i < kReadings; ++i) {
    await Key(page, 'F3');
    await sleep(1100);
    const lines = page.console.filter((line) => line.startsWith('FPS: '));
    rates.push(Number(lines.at(-1).slice('FPS: '.length)));
  }
  await page.page.close();
  rates.sort((a, b) => a - b);
  return { count, rates, median: rates[Math.floor(rates.length / 2)] };
}

const pageDir = process.argv[2] ?? fileURLToPath(new URL('../build/web/page', import.meta.url));
const browser = await OpenBrowser(pageDir);
try {
  for (const count of kCounts) {
    const { rates, median } = await FrameRateWith(browser, count);
    console.log(`${count} agents: median ${median} frames per second (readings ${rates.join(', ')})`);
  }
} finally {
  await CloseBrowser(browser);
}
