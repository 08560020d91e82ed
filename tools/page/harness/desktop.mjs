// The desktop program in a private X server, driven with real X input (xdotool) and read back
// from its window (ImageMagick's import), for comparison with the page.
import { spawn, spawnSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';

import { kPatienceMs } from './facts.mjs';
import { ParsePpm } from './pictures.mjs';

// Xvfb and the program start slowly on a machine busy with other builds.
const kStartPatienceMs = 60000;

function Run(argv, display) {
  const result = spawnSync(argv[0], argv.slice(1), {
    env: { ...process.env, DISPLAY: display }, maxBuffer: 1 << 26, timeout: kPatienceMs,
  });
  return { status: result.status, out: result.stdout ?? Buffer.alloc(0) };
}

// Xvfb picks a free display and writes its number once it accepts clients. Resolves to the
// server's process and its display; the desktop program and Firefox are shown there.
export function StartXServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let written = '';
    server.once('error', reject);
    server.stdio[3].on('data', (chunk) => {
      written += chunk;
      if (written.includes('\n')) resolve({ server, display: `:${written.trim()}` });
    });
  });
}

const kStartTries = 3;

// Starts the program at `exe` in `workDir` (which holds imagens/) and waits for its window. A
// private X server can lose its display to another started at the same moment by a parallel
// test run: then the program cannot open it, and both are started again.
export async function StartDesktop(exe, workDir) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await StartDesktopOnce(exe, workDir);
    } catch (error) {
      if (attempt === kStartTries || !/failed to open display/.test(error.message)) throw error;
    }
  }
}

async function StartDesktopOnce(exe, workDir) {
  const { server, display } = await StartXServer();
  const program = spawn(exe, [], { cwd: workDir, env: { ...process.env, DISPLAY: display },
    stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  program.stderr.on('data', (chunk) => { errors += chunk; });
  const desktop = { server, display, program, window: null };
  let ended = null;
  program.once('exit', (status, signal) => {
    ended = `ended with status ${status}, signal ${signal}: ${errors.trim()}`;
  });
  const deadline = Date.now() + kStartPatienceMs;
  while (Date.now() < deadline && ended === null) {
    const found = Run(['xdotool', 'search', '--onlyvisible', '--name', '^Corvane$'], display);
    if (found.status === 0) {
      desktop.window = found.out.toString().trim().split('\n')[0];
      return desktop;
    }
    await sleep(100);
  }
  StopDesktop(desktop);
  throw new Error(`the desktop program showed no window${ended ? `: it ${ended}` : ''}`);
}

export function StopDesktop(desktop) {
  desktop.program.kill('SIGKILL');
  desktop.server.kill('SIGTERM');
}

// Relative to the window's top-left pixel; buttons are X's: 1 left, 3 right.
export function DesktopMove(desktop, x, y) {
  Run(['xdotool', 'mousemove', '--window', desktop.window, String(x), String(y)], desktop.display);
}

export function DesktopClick(desktop, button, x, y) {
  DesktopMove(desktop, x, y);
  Run(['xdotool', 'click', String(button)], desktop.display);
}

// The window as it is now; a picture of no size when it cannot be read.
export function CaptureDesktop(desktop) {
  const shot = Run(['import', '-silent', '-window', desktop.window, '-depth', '8', 'ppm:-'], desktop.display);
  if (shot.status !== 0) throw new Error('could not read the desktop window back');
  return ParsePpm(shot.out);
}
