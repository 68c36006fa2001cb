// What the browser tests stand on: a static server for the built page, the
// system Chromium driven by playwright-core, and the native engine and
// analyser run as child processes for the expected answers.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../..');
export const webDir = path.resolve(repoRoot, process.env.OSTREL_WEB_DIR || 'build-web');
export const nativeDir = path.resolve(repoRoot, process.env.OSTREL_NATIVE_DIR || 'build-webtest');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves `root` on 127.0.0.1 at a free port and counts every request and
// the bytes sent for it. Nothing under _wasm (the build tree) is served.
// `replaced` maps a path ('/ostrel-engine.wasm') to the body served instead
// of the file, or to null for a 404: a page whose engine cannot load.
export async function startServer(root = webDir, replaced = {}) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = decodeURIComponent(url.pathname);
    if (file.endsWith('/')) file += 'index.html';
    if (Object.hasOwn(replaced, file)) {
      const body = replaced[file];
      requests.push({ path: url.pathname, status: body === null ? 404 : 200, bytes: body ? body.length : 0 });
      if (body === null) res.writeHead(404).end();
      else res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' }).end(body);
      return;
    }
    const full = path.join(root, path.normalize(file));
    const inside = full.startsWith(root + path.sep) && !full.includes(`${path.sep}_wasm${path.sep}`);
    if (!inside || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
      requests.push({ path: url.pathname, status: 404, bytes: 0 });
      res.writeHead(404).end();
      return;
    }
    const body = fs.readFileSync(full);
    requests.push({ path: url.pathname, status: 200, bytes: body.length });
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(full)] || 'application/octet-stream' });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The system Chromium in a fresh profile, headless and quiet on the network.
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.OSTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1200, height: 860 },
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A native pbrain-ostrel process: send(lines) writes command lines and
// resolves to the next `replies` reply lines.
export function startNativeEngine() {
  const child = spawn(path.join(nativeDir, 'pbrain-ostrel'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  const waiters = [];
  let partial = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    partial += chunk;
    const parts = partial.split('\n');
    partial = parts.pop();
    for (const line of parts) lines.push(line.replace(/\r$/, ''));
    while (waiters.length && lines.length >= waiters[0].count) {
      const w = waiters.shift();
      w.resolve(lines.splice(0, w.count));
    }
  });
  const greeting = new Promise((resolve) => waiters.push({ count: 1, resolve }));
  return {
    greeting,
    send(commandLines, replies = 1) {
      const done = new Promise((resolve) => waiters.push({ count: replies, resolve }));
      child.stdin.write(commandLines.map((l) => l + '\n').join(''));
      return done;
    },
    close() {
      child.stdin.end('END\n');
    },
  };
}

// The native answer to asking for a move on a set-up position, as a
// manager asks after an undo or an import: START, BOARD with the stones
// (1 for the engine's, black first), DONE.
export async function nativeBoardReply(size, moves, engineIsBlack) {
  const engine = startNativeEngine();
  await engine.greeting;
  const lines = ['BOARD'];
  moves.forEach(([x, y], i) => lines.push(`${x},${y},${(i % 2 === 0) === engineIsBlack ? 1 : 2}`));
  lines.push('DONE');
  const [ok] = await engine.send([`START ${size}`]);
  const [reply] = await engine.send(lines);
  engine.close();
  if (ok !== 'OK') throw new Error(`START ${size} answered ${ok}`);
  return reply;
}

// ostrel-analyse on a move list (0-based x,y, black first) with a
// command's settings; returns its printed report.
export function runAnalyser(size, moves, command) {
  const input = [`START ${size}`, ...moves.map(([x, y]) => `${x},${y}`)].join('\n') + '\n';
  const tool = path.join(nativeDir, 'ostrel-analyse');
  const result = spawnSync(tool, [command === 'BOARD' ? '--board' : '--turn'], { input, encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`ostrel-analyse failed (${result.status}): ${result.stderr}`);
  return result.stdout;
}

const REASON_KINDS = [
  ['complete five at ', 'completeFive'],
  ['the other side has a five point at ', 'blockFive'],
  ['extend an open three to an open four at ', 'extendThree'],
  ["block the other side's open three, on one of ", 'blockThree'],
];

// The parts of ostrel-analyse's report the page shows: the search's depth
// and width, move, score, the reason (its kind and cells, and its text),
// the candidates, the line, and the point-score grid ([x][y], null under a
// stone).
export function parseReport(text, size) {
  const field = (name) => new RegExp(`^${name}: (.*)$`, 'm').exec(text)[1].trim();
  const candidates = [...text.matchAll(/^\s+\d+\s+(\d+),(\d+)\s+(-?\d+)\s+(-?\d+)/gm)].map((m) => ({
    cell: [Number(m[1]), Number(m[2])],
    pointScore: Number(m[3]),
    value: Number(m[4]),
  }));
  const reasonText = field('Reason');
  let reason = 'none';
  let reasonCells = [];
  for (const [prefix, kind] of REASON_KINDS) {
    if (reasonText.startsWith(prefix)) {
      reason = kind;
      reasonCells = reasonText.slice(prefix.length).split(':')[0].trim().split(/\s+/);
    }
  }
  const settings = /^Settings: \w+ \(depth (\d+), width (\d+)\)/m.exec(text);
  const lineText = field('Line');
  const forcedSuffix = ' (the last move is forced)';
  const lineEndsForced = lineText.endsWith(forcedSuffix);
  // The board rows run from the top row (y = size - 1) down; under each
  // row a line of 9-character fields holds the empty cells' point scores.
  const rows = text.split('\n');
  const boardSize = size || Number(/^Position: (\d+) by/m.exec(text)[1]);
  const grid = Array.from({ length: boardSize }, () => new Array(boardSize).fill(null));
  let y = boardSize - 1;
  for (let i = 0; i < rows.length && y >= 0; i++) {
    if (!/^\s*\d+\s+\[/.test(rows[i])) continue;
    const scores = rows[i + 1].slice(4);
    for (let x = 0; x < boardSize; x++) {
      const fieldText = scores.slice(9 * x, 9 * x + 9).trim();
      grid[x][y] = fieldText === '' ? null : Number(fieldText);
    }
    y--;
    i++;
  }
  return {
    depth: Number(settings[1]),
    width: Number(settings[2]),
    move: field('Move'),
    score: Number(field('Score')),
    reason,
    reasonCells,
    reasonText,
    line: lineEndsForced ? lineText.slice(0, -forcedSuffix.length) : lineText,
    lineEndsForced,
    candidates,
    grid,
  };
}
