// How far apart two pictures are, as the page's tests compare them.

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
