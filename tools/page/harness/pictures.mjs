// Pictures read back from the desktop window and from the page, and written out as PNG files.
import { spawnSync } from 'node:child_process';

// A binary PPM (P6, 8 bits) as { width, height, rgb }, rows top to bottom.
export function ParsePpm(bytes) {
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 64).toString('latin1'));
  if (header === null) throw new Error('not a binary PPM');
  const width = Number(header[1]);
  const height = Number(header[2]);
  const rgb = bytes.subarray(header[0].length, header[0].length + width * height * 3);
  if (rgb.length !== width * height * 3) throw new Error('PPM shorter than its size');
  return { width, height, rgb };
}

// Any image ImageMagick reads (the page's PNG screenshots), as a picture.
export function DecodePicture(bytes) {
  const converted = spawnSync('convert', ['-', '-depth', '8', 'ppm:-'], { input: bytes, maxBuffer: 1 << 26 });
  if (converted.status !== 0) throw new Error(`convert failed: ${converted.stderr}`);
  return ParsePpm(converted.stdout);
}

export function PixelAt(picture, x, y) {
  const i = (y * picture.width + x) * 3;
  return [picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]];
}

// Writes the picture to `path` as a PNG file.
export function WritePng(picture, path) {
  const header = Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`, 'latin1');
  const converted = spawnSync('convert', ['ppm:-', `png:${path}`], { input: Buffer.concat([header, picture.rgb]) });
  if (converted.status !== 0) throw new Error(`convert failed: ${converted.stderr}`);
}
