// Where the page's tests and the web tools find their browsers: Chromium as the program
// CORVANE_CHROMIUM names, or chromium or chromium-browser (as some systems call it) on PATH;
// Firefox as CORVANE_FIREFOX names, or firefox-esr or firefox on PATH.
import { accessSync, constants, statSync } from 'node:fs';
import { delimiter, join } from 'node:path';

const kChromiumNames = ['chromium', 'chromium-browser'];
const kFirefoxNames = ['firefox-esr', 'firefox'];

function IsProgram(path) {
  try {
    accessSync(path, constants.X_OK);
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

// The path of the program the variable `override` names in `env`, or of the first of `names` on
// its PATH; null when there is none.
function FindBrowser(names, override, env) {
  if (env[override]) return env[override];
  const folders = (env.PATH ?? '').split(delimiter).filter((folder) => folder !== '');
  for (const name of names) {
    for (const folder of folders) {
      const path = join(folder, name);
      if (IsProgram(path)) return path;
    }
  }
  return null;
}

function Found(path, browser, names, override) {
  if (path !== null) return path;
  throw new Error(`${browser} not found: no ${names.join(' or ')} on PATH, and no ${override}`);
}

// The path of the Chromium to start, from `env` (process.env by default); throws when none is
// found, saying where it looked.
export function FindChromium(env = process.env) {
  return Found(FindBrowser(kChromiumNames, 'CORVANE_CHROMIUM', env), 'Chromium', kChromiumNames,
    'CORVANE_CHROMIUM');
}

// The same for Firefox.
export function FindFirefox(env = process.env) {
  return Found(FindBrowser(kFirefoxNames, 'CORVANE_FIREFOX', env), 'Firefox', kFirefoxNames,
    'CORVANE_FIREFOX');
}
