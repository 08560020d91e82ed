// The built page, served on 127.0.0.1 and opened in headless Chromium, or in Firefox in a private
// X server (each found as chromium.mjs says): what the page's tests and the web tools share.
import puppeteer from 'puppeteer-core';
import { setTimeout as sleep } from 'node:timers/promises';

import { ServePage } from '../../../page/serve.mjs';
import { FindChromium, FindFirefox } from './chromium.mjs';
import { StartXServer } from './desktop.mjs';
import { kPatienceMs, kSettleMs, kStartedOrRefused, ReadF3 } from './facts.mjs';
import { kCanvasSize } from './layout.mjs';
import { DecodePicture } from './pictures.mjs';

// WebGL drawn on the CPU by SwiftShader, in a browser that runs as root without its sandbox. Named
// outright: left to choose, Chromium takes Mesa's Vulkan drivers where they are installed, finds
// lavapipe among them, and refuses it WebGL.
const kChromiumArguments = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

// Headless Chromium, the one found as chromium.mjs says unless `executablePath` names another;
// `moreArguments` are its command-line switches, for a browser unlike the usual one.
export function StartChromium(executablePath = FindChromium(), moreArguments = []) {
  return puppeteer.launch({
    executablePath,
    headless: true,
    args: [...kChromiumArguments, ...moreArguments],
  });
}

export async function OpenBrowser(pageDir, moreArguments = []) {
  const served = await ServePage(pageDir);
  const browser = await StartChromium(FindChromium(), moreArguments);
  return { browser, served };
}

// Firefox draws WebGL in software only where it has a display: it is shown on a private X server.
// `preferences` are Firefox's own settings, for a browser unlike the usual one.
export async function OpenFirefox(pageDir, preferences = {}) {
  const served = await ServePage(pageDir);
  const xServer = await StartXServer();
  try {
    const browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: FindFirefox(),
      headless: false,
      env: { ...process.env, DISPLAY: xServer.display },
      extraPrefsFirefox: preferences,
    });
    return { browser, served, xServer };
  } catch (error) {
    xServer.server.kill('SIGTERM');
    served.server.close();
    throw error;
  }
}

export async function CloseBrowser({ browser, served, xServer }) {
  await browser.close();
  served.server.close();
  if (xServer) xServer.server.kill('SIGTERM');
}

const kDesktopViewport = { width: 800, height: 900 };  // CSS pixels, one device pixel each

// Opens the page and waits until Corvane has started (or ended, or said what it could not
// load or draw with). `beforeStart(Module)` may change the module before the program runs;
// `viewport` is puppeteer's (size, device scale factor, touch). The page records every console
// line (and, once more on their own, those that warn or tell of an error) and every uncaught
// error.
export async function OpenPage({ browser, served }, beforeStart = null, viewport = kDesktopViewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const opened = { page, console: [], warnings: [], errors: [] };
  page.on('console', (message) => {
    opened.console.push(message.text());
    if (/^(warn|warning|error)$/.test(message.type())) opened.warnings.push(message.text());
  });
  page.on('pageerror', (error) => opened.errors.push(error.message));
  if (beforeStart !== null) {
    await page.evaluateOnNewDocument(`(${InterceptModule.toString()})(${beforeStart.toString()})`);
  }
  await page.goto(served.address);
  await WaitInPage(opened, 'the page did not start Corvane or say what it could not load or draw with',
    (words) => new RegExp(words).test(document.getElementById('status').textContent), kStartedOrRefused.source);
  return opened;
}

// What the page shows and has thrown, for a message that says why a wait ended.
async function Said(opened) {
  let said;
  try {
    said = `the page's status says "${await Status(opened)}"`;
    const remedy = await Remedy(opened);
    if (remedy !== null) said += `, and "${remedy}"`;
  } catch (error) {
    said = `the page's status could not be read (${error.message})`;
  }
  if (opened.errors.length > 0) said += `; it threw: ${opened.errors.join('; ')}`;
  return said;
}

// Waits until `condition(arg)`, run in the page, holds; when it does not within the patience,
// throws what was waited for (`what`) and what the page says.
export async function WaitInPage(opened, what, condition, arg) {
  try {
    await opened.page.waitForFunction(condition, { timeout: kPatienceMs }, arg);
  } catch (error) {
    throw new Error(`${what}, after ${kPatienceMs / 1000} s of waiting: ${await Said(opened)} (${error.message})`);
  }
}

// Waits until the status line says `expected`, a text or a pattern.
export function WaitForStatus(opened, expected) {
  const [words, whole] = typeof expected === 'string' ? [expected, true] : [expected.source, false];
  return WaitInPage(opened, `the page did not say ${whole ? `"${words}"` : expected}`, ([w, exact]) => {
    const said = document.getElementById('status').textContent;
    return exact ? said === w : new RegExp(w).test(said);
  }, [words, whole]);
}

// Waits until the page is in `state` (loading, running, lost, ended...), as its body says.
export function WaitForState(opened, state) {
  return WaitInPage(opened, `the page was not ${state}`, (s) => document.body.dataset.state === s, state);
}

// Runs in the page before its own scripts: hands the page's Module to `change` as it is set.
function InterceptModule(change) {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (value) => { module = value; change(value); },
  });
}

export function Status(opened) {
  return opened.page.$eval('#status', (e) => e.textContent);
}

// What the page tells the user to do next, beside its Reload button; null while it shows neither.
export function Remedy(opened) {
  return opened.page.$eval('#remedy', (e) => (e.hidden ? null : e.querySelector('#detail').textContent));
}

// The canvas as shown now, at one device pixel a CSS pixel.
export async function CapturePage(opened) {
  const box = await CanvasOnPage(opened);
  const png = await opened.page.screenshot({ clip: { x: box.x, y: box.y, width: kCanvasSize, height: kCanvasSize } });
  return DecodePicture(png);
}

// Captures until `test` holds for the picture or the patience runs out; returns the last one.
export async function WaitForPicture(capture, test, patienceMs = kPatienceMs) {
  const deadline = Date.now() + patienceMs;
  for (;;) {
    const picture = await capture();
    if (test(picture) || Date.now() > deadline) return picture;
    await sleep(100);
  }
}

const SamePicture = (previous, now) => previous.rgb.equals(now.rgb);

// The picture `capture` gives once two captures a moment apart agree (by `agree(previous, now)`).
export async function SettledPicture(capture, agree = SamePicture) {
  let last = await capture();
  return WaitForPicture(async () => {
    await sleep(kSettleMs);
    const previous = last;
    last = await capture();
    return { previous, last };
  }, ({ previous, last: now }) => agree(previous, now)).then(({ last: now }) => now);
}

// Where the canvas's top-left corner is in the window, in CSS pixels, where pointer events land:
// the points the functions below take are the canvas's own, from that corner.
async function CanvasCorner(opened) {
  return opened.page.$eval('#canvas', (e) => {
    const box = e.getBoundingClientRect();
    return { x: box.left, y: box.top };
  });
}

async function OnPage(opened, x, y) {
  const corner = await CanvasCorner(opened);
  return { x: corner.x + x, y: corner.y + y };
}

// Real pointer events on the canvas.
export async function Click(opened, x, y, button = 'left') {
  const at = await OnPage(opened, x, y);
  await opened.page.mouse.click(at.x, at.y, { button });
}

export async function Move(opened, x, y) {
  const at = await OnPage(opened, x, y);
  await opened.page.mouse.move(at.x, at.y);
}

export async function Key(opened, key) {
  await opened.page.keyboard.press(key);
}

// F3's answer (facts.mjs's ReadF3) among the console lines the page printed after its first
// `since`, once all three lines have come; when they do not come within the patience, throws what
// came and what the page says.
export async function F3Answer(opened, since) {
  for (const deadline = Date.now() + kPatienceMs; ; await sleep(50)) {
    const answer = ReadF3(opened.console.slice(since));
    if (answer !== null) return answer;
    if (Date.now() > deadline) {
      const came = opened.console.slice(since);
      throw new Error(`F3 was not answered with its three lines within ${kPatienceMs / 1000} s ` +
        `(the console said ${came.length === 0 ? 'nothing' : JSON.stringify(came)}): ${await Said(opened)}`);
    }
  }
}

// Presses F3, or does `ask` (the page's own control for it), and resolves to the answer.
export async function AskF3(opened, ask = () => Key(opened, 'F3')) {
  const since = opened.console.length;
  await ask();
  return F3Answer(opened, since);
}

// The canvas at whatever size the page shows it, in device pixels.
export async function CaptureCanvas(opened) {
  const box = await CanvasOnPage(opened);
  const png = await opened.page.screenshot({ clip: box });
  return DecodePicture(png);
}

// The canvas's box on the page, scrolled or not, in CSS pixels: where screenshots clip.
export async function CanvasOnPage(opened) {
  return opened.page.$eval('#canvas', (e) => {
    const box = e.getBoundingClientRect();
    return { x: box.left + scrollX, y: box.top + scrollY, width: box.width, height: box.height };
  });
}

// Real touch events (the page must have been opened with touch).
export async function Tap(opened, x, y) {
  const at = await OnPage(opened, x, y);
  await opened.page.touchscreen.tap(at.x, at.y);
}

const kLongPressMs = 900;  // well past the page's long press

export async function LongPress(opened, x, y) {
  const at = await OnPage(opened, x, y);
  await opened.page.touchscreen.touchStart(at.x, at.y);
  await sleep(kLongPressMs);
  await opened.page.touchscreen.touchEnd();
}

// A first finger at `first`, a second at `second` while the first stays, both lifted together.
export async function TwoFingerTap(opened, first, second) {
  const one = { ...(await OnPage(opened, first.x, first.y)), id: 1 };
  const two = { ...(await OnPage(opened, second.x, second.y)), id: 2 };
  const session = await opened.page.createCDPSession();
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [one] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [one, two] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
}
