// Finding Chromium for the page's tests and tools: by CORVANE_CHROMIUM, or as chromium or
// chromium-browser on PATH, in folders made here; the one found under the other name starts.
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { FindChromium } from '../../tools/page/harness/chromium.mjs';
import { StartChromium } from '../../tools/page/harness/page.mjs';

const kMachineChromium = FindChromium();
const work = mkdtempSync(join(tmpdir(), 'corvane-chromium-'));
after(() => rmSync(work, { recursive: true, force: true }));

// A folder holding the machine's Chromium under each name given, and a file that is no program
// under each name in `notPrograms`.
function Folder(name, programs, notPrograms = []) {
  const folder = join(work, name);
  mkdirSync(folder);
  for (const program of programs) symlinkSync(kMachineChromium, join(folder, program));
  for (const file of notPrograms) {
    writeFileSync(join(folder, file), 'not a program');
    chmodSync(join(folder, file), 0o644);
  }
  return folder;
}

const empty = Folder('empty', []);
const browserOnly = Folder('browser-only', ['chromium-browser']);
const both = Folder('both', ['chromium', 'chromium-browser']);
const unusable = Folder('unusable', [], ['chromium']);

const cases = [
  { name: 'chromium-browser alone', env: { PATH: `${empty}:${browserOnly}` }, found: join(browserOnly, 'chromium-browser') },
  { name: 'chromium before chromium-browser', env: { PATH: `${browserOnly}:${both}` }, found: join(both, 'chromium') },
  { name: 'a chromium that is no program passed over', env: { PATH: `${unusable}:${browserOnly}` }, found: join(browserOnly, 'chromium-browser') },
  { name: 'CORVANE_CHROMIUM first', env: { PATH: both, CORVANE_CHROMIUM: '/opt/chromium/chrome' }, found: '/opt/chromium/chrome' },
];
for (const c of cases) {
  test(`finds ${c.name}`, () => {
    assert.equal(FindChromium(c.env), c.found);
  });
}

test('without chromium, chromium-browser or CORVANE_CHROMIUM, says where it looked', () => {
  assert.throws(() => FindChromium({ PATH: `${empty}:${unusable}` }),
    { message: 'Chromium not found: no chromium or chromium-browser on PATH, and no CORVANE_CHROMIUM' });
});

test('the Chromium found as chromium-browser starts', async () => {
  const browser = await StartChromium(FindChromium({ PATH: browserOnly }));
  try {
    assert.match(await browser.version(), /Chrom/);
  } finally {
    await browser.close();
  }
});
