// Where the page's tests and the web tools find Chromium: the program CORVANE_CHROMIUM names, or
// chromium or chromium-browser (as some systems call it) on PATH.
import { accessSync, constants, statSync } from 'node:fs';
import { delimiter, join } from 'node:path';

const kNames = ['chromium', 'chromium-browser'];

function IsProgram(path) {
  try {
    accessSync(path, constants.X_OK);
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

// The path of the Chromium to start, from `env` (process.env by default); throws when none is
// found, saying where it looked.
export function FindChromium(env = process.env) {
  if (env.CORVANE_CHROMIUM) return env.CORVANE_CHROMIUM;
  const folders = (env.PATH ?? '').split(delimiter).filter((folder) => folder !== '');
  for (const name of kNames) {
    for (const folder of folders) {
      const path = join(folder, name);
      if (IsProgram(path)) return path;
    }
  }
  throw new Error(`Chromium not found: no ${kNames.join(' or ')} on PATH, and no CORVANE_CHROMIUM`);
}
