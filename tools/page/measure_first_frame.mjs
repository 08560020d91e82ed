// Measures how long the page takes from navigation to its first drawn frame in headless
// Chromium: the time, on the page's own clock (0 at navigation), of its first clear of the
// canvas, which begins the first frame. Several pages are measured in turns in one sitting, so
// that what else the machine does weighs on each alike; each is served on a port of its own.
// With --breakdown it also tells where the time went, as the median time of each step's end:
// the page's own marks ("corvane: ..."), when the browser had each file, and the WebGL calls
// that make the context, the shaders and the textures. With --firefox the pages open in Firefox,
// shown on a private X server.
//
//   node tools/page/measure_first_frame.mjs PAGE_FOLDER [PAGE_FOLDER...] [--runs 9] [--breakdown] [--firefox]
import { kPatienceMs, LoadAverage } from './harness/facts.mjs';
import { CloseBrowser, OpenBrowser, OpenFirefox } from './harness/page.mjs';

function Options(argv) {
  const options = { pageDirs: [], runs: 9, breakdown: false, firefox: false };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--runs') options.runs = Number(argv[++i]);
    else if (argv[i] === '--breakdown') options.breakdown = true;
    else if (argv[i] === '--firefox') options.firefox = true;
    else options.pageDirs.push(argv[i]);
  }
  if (options.pageDirs.length === 0 || !(options.runs >= 1)) {
    console.error('usage: node tools/page/measure_first_frame.mjs PAGE_FOLDER [PAGE_FOLDER...] [--runs K] [--breakdown] [--firefox]');
    process.exit(2);
  }
  return options;
}

// Runs in the page before its own scripts: notes the time of the first clear of a WebGL canvas,
// and when the WebGL calls that start the program first and last returned.
function NoteFirstClear() {
  window.firstClearMs = null;
  window.glSteps = {};
  const Note = (name, at) => {
    window.glSteps[`${name}, first`] ??= at;
    window.glSteps[`${name}, last`] = at;
  };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const context = getContext.apply(this, args);
    Note('WebGL context made', performance.now());
    return context;
  };
  for (const [call, name] of [['linkProgram', 'shaders linked'], ['texImage2D', 'texture uploaded']]) {
    const original = WebGLRenderingContext.prototype[call];
    WebGLRenderingContext.prototype[call] = function (...args) {
      const result = original.apply(this, args);
      Note(name, performance.now());
      return result;
    };
  }
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function (mask) {
    if (window.firstClearMs === null) window.firstClearMs = performance.now();
    return clear.call(this, mask);
  };
}

// Every step's end, in ms since navigation: the page's marks, the browser's timing of the
// document and of each file, and the WebGL calls noted above.
function Steps() {
  const steps = { ...window.glSteps, 'first frame (first clear)': window.firstClearMs };
  const [navigation] = performance.getEntriesByType('navigation');
  if (navigation) {
    steps['document asked'] = navigation.requestStart;
    steps['document arrived'] = navigation.responseEnd;
    steps['document parsed'] = navigation.domInteractive;
  }
  for (const entry of performance.getEntriesByType('resource')) {
    const name = entry.name.split('/').at(-1);
    steps[`${name} asked`] = entry.fetchStart;
    steps[`${name} received by the browser`] = entry.responseEnd;
  }
  for (const mark of performance.getEntriesByType('mark')) {
    if (mark.name.startsWith('corvane: ')) steps[mark.name.slice('corvane: '.length)] = mark.startTime;
  }
  return steps;
}

async function FirstFrame({ browser, served }) {
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(NoteFirstClear);
    await page.goto(served.address);
    await page.waitForFunction(() => window.firstClearMs !== null, { timeout: kPatienceMs });
    return page.evaluate(Steps);
  } finally {
    await page.close();
  }
}

const Median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const options = Options(process.argv.slice(2));
const loadBefore = LoadAverage();
const opened = [];
try {
  for (const pageDir of options.pageDirs) {
    opened.push(await (options.firefox ? OpenFirefox(pageDir) : OpenBrowser(pageDir)));
  }
  const runs = options.pageDirs.map(() => []);
  for (let run = 0; run < options.runs; ++run) {
    for (let i = 0; i < opened.length; ++i) runs[i].push(await FirstFrame(opened[i]));
  }
  console.log('| Page | First frame: ms, median (range) |');
  console.log('|---|---|');
  options.pageDirs.forEach((pageDir, i) => {
    const t = runs[i].map((steps) => steps['first frame (first clear)']);
    console.log(`| ${pageDir} | ${Median(t).toFixed(0)} (${Math.min(...t).toFixed(0)}–${Math.max(...t).toFixed(0)}) |`);
  });
  if (options.breakdown) {
    options.pageDirs.forEach((pageDir, i) => {
      const names = [...new Set(runs[i].flatMap((steps) => Object.keys(steps)))];
      const medians = names.map((name) => [name, Median(runs[i].map((steps) => steps[name]).filter((ms) => ms !== undefined))])
        .sort((a, b) => a[1] - b[1]);
      console.log(`\n${pageDir}: each step's end, ms after navigation (median)\n`);
      console.log('| Step | ms |');
      console.log('|---|---|');
      for (const [name, ms] of medians) console.log(`| ${name} | ${ms.toFixed(1)} |`);
    });
  }
} finally {
  for (const o of opened) await CloseBrowser(o);
}
console.log(`\nLoad average (one minute) before and after: ${loadBefore}, ${LoadAverage()}.`);
