// Measures the frame rate of the window and of the page on the same scenes, one after the other in
// one sitting, and prints them side by side with the page's share of the window's rate. For each
// number of agents: first the Release program in a private X server, filled through real clicks
// by the frame-rate tool (tools/framerate/), then the page in headless Chromium (or, with
// --firefox, in Firefox shown on a private X server), given real clicks on the same grid (the tool
// prints it). Both then run with every agent selected, walking to the goal, and F3's rate is read
// a few times a second apart.
//
//   node tools/page/measure_fps.mjs FRAMERATE_TOOL [PAGE_FOLDER] [--agents 100,1000,2000] [--readings 5]
//                            [--firefox]
//
// tools/framerate/page-against-window.sh builds both programs and runs this.
import { spawnSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { LoadAverage } from './harness/facts.mjs';
import { kRunButton } from './harness/layout.mjs';
import { AskF3, Click, CloseBrowser, OpenBrowser, OpenFirefox, OpenPage } from './harness/page.mjs';

const kRunInMs = 3000;  // ms in run mode before the first reading: the rate is measured each second
const kBetweenReadingsMs = 1100;

function Options(argv) {
  const options = { tool: null, pageDir: null, agents: [100, 1000, 2000], readings: 5, firefox: false };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--agents') options.agents = argv[++i].split(',').map(Number);
    else if (argv[i] === '--readings') options.readings = Number(argv[++i]);
    else if (argv[i] === '--firefox') options.firefox = true;
    else if (options.tool === null) options.tool = argv[i];
    else options.pageDir = argv[i];
  }
  options.pageDir ??= fileURLToPath(new URL('../../build/web/page', import.meta.url));
  if (options.tool === null || options.agents.some((n) => !(n >= 0)) || !(options.readings >= 1)) {
    console.error('usage: node tools/page/measure_fps.mjs FRAMERATE_TOOL [PAGE_FOLDER] [--agents N,N,...] [--readings K] [--firefox]');
    process.exit(2);
  }
  return options;
}

function RunTool(tool, args) {
  const run = spawnSync(tool, args, { stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`${tool} ${args.join(' ')} failed (status ${run.status}):\n${run.stdout}`);
  return run.stdout;
}

// The running rates of the window with `count` agents and no obstacles, as the tool summed them up.
function WindowRates(tool, count, readings) {
  const table = RunTool(tool, ['--agents', String(count), '--obstacles', '0', '--readings', String(readings)]);
  const row = new RegExp(`^\\| ${count} \\| 0 \\| [^|]* \\| (\\d+) \\((\\d+)–(\\d+)\\) \\|$`, 'm').exec(table);
  if (row === null) throw new Error(`no running rate in the tool's table:\n${table}`);
  return { median: Number(row[1]), low: Number(row[2]), high: Number(row[3]) };
}

function GridPoints(tool, count) {
  return RunTool(tool, ['--grid', String(count)]).trim().split('\n').filter((line) => line !== '')
    .map((line) => line.split(' ').map(Number));
}

async function PageRates(browser, points, readings) {
  const page = await OpenPage(browser);
  try {
    for (const [x, y] of points) await Click(page, x, y);
    await Click(page, kRunButton.x, kRunButton.y);
    await sleep(kRunInMs);
    const rates = [];
    for (let i = 0; i < readings; ++i) {
      if (i > 0) await sleep(kBetweenReadingsMs);
      const { fps, lines } = await AskF3(page);
      if (fps === undefined) throw new Error(`F3's frame rate does not read as a number: ${lines.join(' / ')}`);
      rates.push(fps);
    }
    if (page.errors.length > 0) throw new Error(`the page threw: ${page.errors.join('\n')}`);
    rates.sort((a, b) => a - b);
    return { median: rates[Math.floor(rates.length / 2)], low: rates[0], high: rates.at(-1) };
  } finally {
    await page.page.close();
  }
}

const Summary = (r) => `${r.median} (${r.low}–${r.high})`;

const options = Options(process.argv.slice(2));
const loadBefore = LoadAverage();
const rows = [];
const browser = await (options.firefox ? OpenFirefox : OpenBrowser)(options.pageDir);
try {
  for (const count of options.agents) {
    console.error(`measure_fps: ${count} agents in the window`);
    const window = WindowRates(options.tool, count, options.readings);
    console.error(`measure_fps: ${count} agents in the page`);
    const page = await PageRates(browser, GridPoints(options.tool, count), options.readings);
    rows.push(`| ${count} | ${Summary(window)} | ${Summary(page)} | ${(page.median / window.median).toFixed(2)} |`);
  }
} finally {
  await CloseBrowser(browser);
}
console.log('| Agents | Window: fps, median (range) | Page: fps, median (range) | Page / window |');
console.log('|---|---|---|---|');
for (const row of rows) console.log(row);
console.log(`\nLoad average (one minute) before and after: ${loadBefore}, ${LoadAverage()}.`);
