// How far apart two pictures are, as the page's tests compare them, and the comparisons they
// assert: each prints its figures, and one that fails keeps its two pictures and their difference
// in a folder that its message names.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

import { WritePng } from '../../tools/page/harness/pictures.mjs';

// The two rasterisers (Mesa's llvmpipe for the desktop, a browser's software WebGL for the page)
// and their mipmaps differ along edges and in minified sprites. Measured on the empty scene:
// a mean difference below 0.5, and no pixel apart by more than 64.
export const kFarApart = 64;           // channel difference, 0 to 255
const kMeanTolerance = 2;              // mean channel difference over the canvas
const kFarShareTolerance = 0.002;

const kNothingIgnored = () => false;

// Whether two pictures show one scene, as the page's and the desktop's do.
export function Alike(a, b, ignore = kNothingIgnored) {
  const likeness = Likeness(a, b, kFarApart, ignore);
  return likeness.mean <= kMeanTolerance && likeness.farShare <= kFarShareTolerance;
}

// Per pixel, the largest difference of its three channels (0 to 255); pixels for which
// `ignore(x, y)` holds count as equal.
export function Differences(a, b, ignore = () => false) {
  if (a.width !== b.width || a.height !== b.height) throw new Error('pictures of different sizes');
  const out = new Uint8Array(a.width * a.height);
  for (let y = 0; y < a.height; ++y) {
    for (let x = 0; x < a.width; ++x) {
      if (ignore(x, y)) continue;
      const i = (y * a.width + x) * 3;
      out[y * a.width + x] = Math.max(Math.abs(a.rgb[i] - b.rgb[i]), Math.abs(a.rgb[i + 1] - b.rgb[i + 1]),
        Math.abs(a.rgb[i + 2] - b.rgb[i + 2]));
    }
  }
  return out;
}

// How alike two renderings of one scene are: the mean difference over all pixels, and the share
// of pixels that differ by more than `threshold`; pixels for which `ignore(x, y)` holds count as
// equal.
export function Likeness(a, b, threshold, ignore = () => false) {
  const d = Differences(a, b, ignore);
  let compared = 0;
  let sum = 0;
  let far = 0;
  for (let i = 0; i < d.length; ++i) {
    if (ignore(i % a.width, Math.floor(i / a.width))) continue;
    ++compared;
    sum += d[i];
    if (d[i] > threshold) ++far;
  }
  return { mean: sum / compared, farShare: far / compared };
}

// The centre of the pixels that differ by more than `threshold`, and their count.
export function CentreOfChange(a, b, threshold, ignore) {
  const d = Differences(a, b, ignore);
  let count = 0;
  let sx = 0;
  let sy = 0;
  for (let i = 0; i < d.length; ++i) {
    if (d[i] <= threshold) continue;
    ++count;
    sx += i % a.width;
    sy += Math.floor(i / a.width);
  }
  return count === 0 ? { count } : { count, x: sx / count, y: sy / count };
}

// The figures of a likeness, as the tests print them.
export const Figures = (likeness, threshold = kFarApart) => `mean difference ${likeness.mean.toFixed(2)}, ` +
  `${(100 * likeness.farShare).toFixed(2)}% of pixels more than ${threshold} apart`;

// What a comparison may ask of a likeness: within the bounds that the page's and the desktop's
// renderings of one scene keep (as Alike), no pixel far apart, or more than `share` of them.
export const WithinBounds = (likeness) => likeness.mean <= kMeanTolerance && likeness.farShare <= kFarShareTolerance;
export const NoneFarApart = (likeness) => likeness.farShare === 0;
export const FarApartMoreThan = (share) => (likeness) => likeness.farShare > share;

// Failed comparisons keep their pictures beside the built page, or else in the system's temporary
// folder.
const kKeptPictures = process.env.CORVANE_PAGE_DIR
  ? join(dirname(process.env.CORVANE_PAGE_DIR), 'page-test-pictures')
  : join(tmpdir(), 'corvane-page-test-pictures');

// The difference of two pictures as one: each pixel grey by its largest channel difference, four
// times as bright, red where they are more than `threshold` apart, dark blue where not compared.
function DifferencePicture(a, b, threshold, ignore) {
  const d = Differences(a, b, ignore);
  const rgb = Buffer.alloc(d.length * 3);
  for (let i = 0; i < d.length; ++i) {
    const x = i % a.width;
    const y = Math.floor(i / a.width);
    const grey = Math.min(255, 4 * d[i]);
    const colour = ignore(x, y) ? [0, 0, 64] : d[i] > threshold ? [255, 0, 0] : [grey, grey, grey];
    rgb.set(colour, 3 * i);
  }
  return { width: a.width, height: a.height, rgb };
}

// Writes `pictures` ({ name: picture }) as NAME.png into a new folder named after `what`; returns it.
function KeepPictures(what, pictures) {
  mkdirSync(kKeptPictures, { recursive: true });
  const slug = what.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '').slice(0, 60);
  const folder = mkdtempSync(join(kKeptPictures, `${slug}-`));
  for (const [name, picture] of Object.entries(pictures)) WritePng(picture, join(folder, `${name}.png`));
  return folder;
}

// Compares `shown` with `expected` as `holds(likeness)` asks (by default, as one scene within the
// bounds of Alike), pixels for which `ignore(x, y)` holds left out; prints the figures under the
// name `what`. When it fails, the two pictures, as `names` calls them, and their difference are
// kept, and the assertion's message names their folder. Returns the likeness.
export function AssertPictures(what, shown, expected, {
  holds = WithinBounds, ignore = kNothingIgnored, threshold = kFarApart, names = ['shown', 'expected'],
} = {}) {
  const likeness = Likeness(shown, expected, threshold, ignore);
  console.log(`${what}: ${Figures(likeness, threshold)}`);
  if (!holds(likeness)) {
    const folder = KeepPictures(what, {
      [names[0]]: shown, [names[1]]: expected, difference: DifferencePicture(shown, expected, threshold, ignore),
    });
    assert.fail(`${what}: ${Figures(likeness, threshold)}; the pictures and their difference are in ${folder}`);
  }
  return likeness;
}
