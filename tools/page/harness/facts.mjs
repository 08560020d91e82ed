// What the page's tests and the web tools take as given: the words the page's status line says
// (page/shell.html), the three lines F3 prints (app/keys.cpp), how long they wait for the page,
// and how busy the machine was while they measured.
import { readFileSync } from 'node:fs';

export const kStatus = {
  running: 'Corvane is running.',
  ended: 'Corvane has ended.',
  noImages: 'Corvane could not load its images.',
  noProgram: 'Corvane could not load its program.',
  paused: /^Corvane is paused: the browser has taken its drawing surface \(WebGL\) away/,
  noWebGL: /^This browser gives Corvane no WebGL/,
  loading: /^Corvane is loading: (\d+) of (\d+) kB\.$/,
};

// A status the page moves on from by itself only to another of these: it has started, ended, or
// said what it could not load or draw with.
export const kStartedOrRefused = /running|ended|could not|no WebGL/;

// How long a test or tool waits for the page (or the desktop program) to answer before it gives
// up: long enough for a machine busy with other builds.
export const kPatienceMs = 20000;
// How long a program takes the input it was sent and draws it, where nothing shows when it has.
export const kSettleMs = 300;

// F3's lines, each with its numbers; printed with printf's %d and %f.
const kF3Formats = {
  pixels: /^PIXELS: x (-?\d+),y (-?\d+)$/,
  world: /^RELATIVO: x (-?\d+\.\d{6}),y (-?\d+\.\d{6})$/,
  fps: /^FPS: (\d+)$/,
};
const kF3Heads = { pixels: 'PIXELS: ', world: 'RELATIVO: ', fps: 'FPS: ' };
const kF3Order = ['pixels', 'world', 'fps'];

// Whether a console line is one of F3's, well formed or not.
export const IsF3Line = (line) => Object.values(kF3Heads).some((head) => line.startsWith(head));

// How many times F3 has answered in these console lines (each answer ends with its frame rate).
export const F3Answers = (lines) => lines.filter((line) => line.startsWith(kF3Heads.fps)).length;

// The first answer to F3 among console lines: { lines, pixels: { x, y }, world: { x, y }, fps },
// its three lines as printed and their numbers; a line that does not read as F3 prints it leaves
// its numbers undefined. Null until all three lines have come.
export function ReadF3(consoleLines) {
  const lines = consoleLines.filter(IsF3Line).slice(0, kF3Order.length);
  if (lines.length < kF3Order.length) return null;
  const answer = { lines };
  kF3Order.forEach((kind, i) => {
    const numbers = kF3Formats[kind].exec(lines[i])?.slice(1).map(Number);
    answer[kind] = numbers === undefined ? undefined : kind === 'fps' ? numbers[0] : { x: numbers[0], y: numbers[1] };
  });
  return answer;
}

// The machine's load average over the last minute, as /proc says it.
export const LoadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
