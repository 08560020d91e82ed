// The built page, served on 127.0.0.1 and opened in headless Chromium (found as chromium.mjs
// says): what the page's tests and the web tools share.
import puppeteer from 'puppeteer-core';
import { setTimeout as sleep } from 'node:timers/promises';

import { ServePage } from '../serve.mjs';
import { FindChromium } from './chromium.mjs';
import { kCanvasSize } from './layout.mjs';
import { DecodePicture } from './pictures.mjs';

// WebGL drawn on the CPU, in a browser that runs as root without its sandbox.
const kChromiumArguments = ['--no-sandbox', '--use-angle=vulkan', '--enable-unsafe-swiftshader'];
const kPatienceMs = 20000;

export async function OpenBrowser(pageDir) {
  const served = await ServePage(pageDir);
  const browser = await puppeteer.launch({
    executablePath: FindChromium(),
    headless: true,
    args: kChromiumArguments,
  });
  return { browser, served };
}

export async function CloseBrowser({ browser, served }) {
  await browser.close();
  served.server.close();
}

const kDesktopViewport = { width: 800, height: 900 };  // CSS pixels, one device pixel each

// Opens the page and waits until Corvane has started (or ended, or said what it could not
// load). `beforeStart(Module)` may change the module before the program runs; `viewport` is
// puppeteer's (size, device scale factor, touch). The page records every console line and every
// uncaught error.
export async function OpenPage({ browser, served }, beforeStart = null, viewport = kDesktopViewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const opened = { page, console: [], errors: [] };
  page.on('console', (message) => opened.console.push(message.text()));
  page.on('pageerror', (error) => opened.errors.push(error.message));
  if (beforeStart !== null) {
    await page.evaluateOnNewDocument(`(${InterceptModule.toString()})(${beforeStart.toString()})`);
  }
  await page.goto(served.address);
  await page.waitForFunction(
    () => /running|ended|could not/.test(document.getElementById('status').textContent),
    { timeout: kPatienceMs });
  return opened;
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

// The canvas as shown now.
export async function CapturePage(opened) {
  const png = await opened.page.screenshot({ clip: { x: 0, y: 0, width: kCanvasSize, height: kCanvasSize } });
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

// Real pointer events on the canvas, whose top-left corner is the page's.
export async function Click(opened, x, y, button = 'left') {
  await opened.page.mouse.click(x, y, { button });
}

export async function Move(opened, x, y) {
  await opened.page.mouse.move(x, y);
}

export async function Key(opened, key) {
  await opened.page.keyboard.press(key);
}

// The canvas at whatever size the page shows it, in device pixels.
export async function CaptureCanvas(opened) {
  const box = await opened.page.$eval('#canvas', (e) => e.getBoundingClientRect().toJSON());
  const png = await opened.page.screenshot({ clip: { x: box.x, y: box.y, width: box.width, height: box.height } });
  return DecodePicture(png);
}

// Real touch events (the page must have been opened with touch); points in CSS pixels.
export async function Tap(opened, x, y) {
  await opened.page.touchscreen.tap(x, y);
}

const kLongPressMs = 900;  // well past the page's long press

export async function LongPress(opened, x, y) {
  await opened.page.touchscreen.touchStart(x, y);
  await sleep(kLongPressMs);
  await opened.page.touchscreen.touchEnd();
}

// A first finger at `first`, a second at `second` while the first stays, both lifted together.
export async function TwoFingerTap(opened, first, second) {
  const session = await opened.page.createCDPSession();
  const one = { x: first.x, y: first.y, id: 1 };
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [one] });
  await session.send('Input.dispatchTouchEvent',
    { type: 'touchStart', touchPoints: [one, { x: second.x, y: second.y, id: 2 }] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
}
