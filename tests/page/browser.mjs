// One browser for a file of the page's tests (or for a suite of them), and its pages, each closed
// when its test ends.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before } from 'node:test';

import { CloseBrowser, OpenBrowser, OpenPage } from '../../tools/page/harness/page.mjs';

// For a file or a suite of tests: one browser serving the page built in `pageDir`, opened by
// `open` (headless Chromium unless it says otherwise) before its tests and closed after them. Pass
// it to OpenPage once they run.
export function BrowserForTests(pageDir, open = OpenBrowser) {
  const held = {};
  before(async () => {
    assert.ok(pageDir && existsSync(`${pageDir}/index.html`), `no page built in ${pageDir}`);
    Object.assign(held, await open(pageDir));
  });
  after(async () => {
    if (held.browser) await CloseBrowser(held);
  });
  return held;
}

// Opens the page for the test `t`, as OpenPage does, and closes it when the test ends, passed or
// failed, unless the test has closed it already.
export async function OpenPageFor(t, browser, ...options) {
  const opened = await OpenPage(browser, ...options);
  t.after(async () => {
    if (!opened.page.isClosed()) await opened.page.close();
  });
  return opened;
}
