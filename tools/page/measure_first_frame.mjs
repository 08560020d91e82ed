// Measures how long the page takes from navigation to its first drawn frame in headless
// Chromium: the time, on the page's own clock (0 at navigation), of its first clear of the
// canvas, which begins the first frame. Several pages are measured in turns in one sitting, so
// that what else the machine does weighs on each alike; each is served on a port of its own.
//
//   node tools/page/measure_first_frame.mjs PAGE_FOLDER [PAGE_FOLDER...] [--runs 9]
import { kPatienceMs, LoadAverage } from './harness/facts.mjs';
import { CloseBrowser, OpenBrowser } from './harness/page.mjs';

function Options(argv) {
  const options = { pageDirs: [], runs: 9 };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--runs') options.runs = Number(argv[++i]);
    else options.pageDirs.push(argv[i]);
  }
  if (options.pageDirs.length === 0 || !(options.runs >= 1)) {
    console.error('usage: node tools/page/measure_first_frame.mjs PAGE_FOLDER [PAGE_FOLDER...] [--runs K]');
    process.exit(2);
  }
  return options;
}

// Runs in the page before its own scripts: notes the time of the first clear of a WebGL canvas.
function NoteFirstClear() {
  window.firstClearMs = null;
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function (mask) {
    if (window.firstClearMs === null) window.firstClearMs = performance.now();
    return clear.call(this, mask);
  };
}

async function FirstFrameMs({ browser, served }) {
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(NoteFirstClear);
    await page.goto(served.address);
    await page.waitForFunction(() => window.firstClearMs !== null, { timeout: kPatienceMs });
    return page.evaluate(() => window.firstClearMs);
  } finally {
    await page.close();
  }
}

const Median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const options = Options(process.argv.slice(2));
const loadBefore = LoadAverage();
const opened = [];
try {
  for (const pageDir of options.pageDirs) opened.push(await OpenBrowser(pageDir));
  const times = options.pageDirs.map(() => []);
  for (let run = 0; run < options.runs; ++run) {
    for (let i = 0; i < opened.length; ++i) times[i].push(await FirstFrameMs(opened[i]));
  }
  console.log('| Page | First frame: ms, median (range) |');
  console.log('|---|---|');
  options.pageDirs.forEach((pageDir, i) => {
    const t = times[i];
    console.log(`| ${pageDir} | ${Median(t).toFixed(0)} (${Math.min(...t).toFixed(0)}–${Math.max(...t).toFixed(0)}) |`);
  });
} finally {
  for (const o of opened) await CloseBrowser(o);
}
console.log(`\nLoad average (one minute) before and after: ${loadBefore}, ${LoadAverage()}.`);
