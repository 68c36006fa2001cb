// The WebAssembly engine under node: the same moves as the native build
// (the bench signature), the same protocol replies line for line, and the
// same analysis as ostrel-analyse.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import { repoRoot, webDir, nativeDir, runAnalyser, parseReport } from './harness.mjs';

const wasmDir = path.join(webDir, '_wasm');
const nativeEngine = path.join(nativeDir, 'pbrain-ostrel');

async function loadEngine() {
  const require = createRequire(import.meta.url);
  const create = require(path.join(wasmDir, 'ostrel-engine.js'));
  const module = await create({ wasmBinary: fs.readFileSync(path.join(wasmDir, 'ostrel-engine.wasm')) });
  return {
    reset: module.cwrap('ostrelReset', 'string', []),
    protocol: module.cwrap('ostrelProtocol', 'string', ['string']),
    analyse: (size, cells, depth, width) =>
      JSON.parse(module.cwrap('ostrelAnalyse', 'string', ['number', 'string', 'number', 'number'])(size, cells, depth, width)),
    judge: (size, moves, index, rule, before, after) =>
      JSON.parse(module.cwrap('ostrelJudgeMove', 'string', ['number', 'string', 'number', 'number', 'number', 'number',
        'number', 'number', 'number', 'number', 'number'])(size, moves.map(([x, y]) => `${x},${y}`).join(';'), index, rule,
        before.score, before.byThreats ? 1 : 0, before.strongMove[0], before.strongMove[1], before.designMove[0],
        before.designMove[1], after.score)),
    position: (size, moves, count, budgetMs, rule = 0) =>
      JSON.parse(module.cwrap('ostrelReviewPosition', 'string', ['number', 'string', 'number', 'number', 'number'])(
        size, moves.map(([x, y]) => `${x},${y}`).join(';'), count, budgetMs, rule)),
    review: (size, moves, index, budgetMs, rule = 0) =>
      JSON.parse(module.cwrap('ostrelReviewMove', 'string', ['number', 'string', 'number', 'number', 'number'])(
        size, moves.map(([x, y]) => `${x},${y}`).join(';'), index, budgetMs, rule)),
    forbidden: (size, movesText) =>
      JSON.parse(module.cwrap('ostrelForbidden', 'string', ['number', 'string'])(size, movesText)),
    resetStrong: module.cwrap('ostrelResetStrong', 'string', []),
    analyseAs: (size, cells, command) =>
      JSON.parse(module.cwrap('ostrelAnalyseAs', 'string', ['number', 'string', 'string'])(size, cells, command)),
  };
}

function nativeTranscript(input) {
  const result = spawnSync(nativeEngine, [], { input, encoding: 'utf8' });
  assert.equal(result.status, 0);
  return result.stdout;
}

// A session fed to the engine in pieces, each piece what the page posts at
// once: a command line, or a BOARD block up to DONE.
function wasmTranscript(engine, pieces) {
  let out = engine.reset();
  for (const piece of pieces) out += engine.protocol(piece);
  return out;
}

test('the wasm bench gives the native signature', () => {
  const bench = spawnSync(
    process.execPath,
    ['--no-experimental-fetch', path.join(wasmDir, 'ostrel-bench.js'),
      '--literal', 'none', '--signature-file', 'bench/expected_signature.txt'],
    { cwd: repoRoot, encoding: 'utf8' },
  );
  assert.equal(bench.status, 0, bench.stdout + bench.stderr);
  assert.match(bench.stdout, /signature OK/);
});

// Sessions of every command kind, bad input included.
const sessions = [
  ['START 15\n', 'BEGIN\n', 'TURN 8,8\n', 'TURN 6,6\n', 'ABOUT\n', 'INFO timeout_turn 5000\n', 'TURN 99,1\n', 'TURN x\n'],
  ['START 20\n', 'BOARD\n9,9,1\n10,10,2\n10,9,2\nDONE\n', 'TAKEBACK 10,9\n', 'TAKEBACK 0,0\n', 'TURN 11,11\n'],
  ['START 0\n', 'START 21\n', 'START\n', 'start 7\n', 'BOARD\nDONE\n', 'RESTART\n', 'BEGIN\n', 'HELLO there\n', 'PLAY 1,1\n'],
  ['BEGIN\n', 'TURN 0,0\n', 'END\n', 'TURN 1,1\n'],
  ['START 5\n', 'BOARD\n0,0,1\n1,0,1\n2,0,1\n3,0,1\n0,1,2\n1,1,2\n2,1,2\n3,1,2\nDONE\n', 'TURN 1,1\n'],
  ['START 20\r\n', 'BOARD\r\n9,9,2\r\nDONE\r\n', 'TURN 10,8\r\n'],
];

test('protocol replies equal the native engine\'s, session by session', async () => {
  const engine = await loadEngine();
  for (const pieces of sessions) {
    assert.equal(wasmTranscript(engine, pieces), nativeTranscript(pieces.join('')), JSON.stringify(pieces));
  }
  // The whole session in one piece answers the same.
  for (const pieces of sessions) {
    assert.equal(engine.reset() + engine.protocol(pieces.join('')), nativeTranscript(pieces.join('')));
  }
});

// A deterministic stream of person moves near the stones already played.
function* personMoves(size, seed) {
  let s = seed;
  for (;;) {
    s = (s * 1103515245 + 12345) % 2147483648;
    yield s;
  }
}

test('whole games by TURN, with analyses in between, answer as the native engine', async () => {
  const engine = await loadEngine();
  for (const [size, seed] of [[15, 7], [20, 11], [9, 3]]) {
    engine.reset();
    const board = new Map();
    const pieces = [`START ${size}\n`];
    let reply = engine.protocol(pieces[0]);
    const random = personMoves(size, seed);
    let last = [Math.floor(size / 2), Math.floor(size / 2)];
    for (let turn = 0; turn < 30; turn++) {
      // The person plays next to the engine's last stone when it can.
      let move = null;
      for (let tries = 0; tries < 50 && !move; tries++) {
        const r = random.next().value;
        const x = Math.min(size - 1, Math.max(0, last[0] + (r % 3) - 1));
        const y = Math.min(size - 1, Math.max(0, last[1] + (Math.floor(r / 3) % 3) - 1));
        if (!board.has(`${x},${y}`)) move = [x, y];
      }
      if (!move) break;
      board.set(`${move[0]},${move[1]}`, 2);
      const piece = `TURN ${move[0]},${move[1]}\n`;
      pieces.push(piece);
      // An analysis of some other position first: it must leave the
      // session as it was.
      engine.analyse(size, '0'.repeat(size * size), 2, 3);
      reply = engine.protocol(piece).trim();
      const m = /^(\d+),(\d+)$/.exec(reply);
      if (!m) break;
      board.set(reply, 1);
      last = [Number(m[1]), Number(m[2])];
    }
    const expected = nativeTranscript(pieces.join(''));
    const wasmReplies = [engine.reset()];
    for (const piece of pieces) wasmReplies.push(engine.protocol(piece));
    assert.equal(wasmReplies.join(''), expected, `size ${size}`);
    assert.ok(pieces.length > 6, `size ${size}: the game went on for a while`);
  }
});

const positions = [
  [15, [], 'TURN'],
  [15, [[7, 7], [8, 8], [7, 8]], 'TURN'],
  [20, [[9, 9], [10, 10], [9, 10], [10, 9], [9, 11]], 'BOARD'],
  [15, [[7, 7], [0, 0], [7, 8], [0, 1], [7, 9], [0, 2], [7, 10]], 'TURN'],
  [10, [[1, 1], [5, 5], [2, 2], [5, 6], [3, 3], [5, 7]], 'BOARD'],
  [15, [[7, 7], [7, 8], [8, 7], [8, 8], [9, 7], [0, 0], [10, 7], [0, 14]], 'TURN'],
  [15, [[7, 7], [7, 8], [8, 7], [8, 8], [9, 7], [9, 8]], 'TURN'],
];

// Analysed as the page asks, by the command's name: the settings come from
// the engine and must be the ones ostrel-analyse reports for that command.
test('the analysis equals ostrel-analyse on the same position', async () => {
  const engine = await loadEngine();
  for (const [size, moves, command] of positions) {
    const toMove = moves.length % 2;
    const cells = new Array(size * size).fill('0');
    moves.forEach(([x, y], i) => {
      cells[y * size + x] = i % 2 === toMove ? '1' : '2';
    });
    const a = engine.analyseAs(size, cells.join(''), command);
    const report = parseReport(runAnalyser(size, moves, command));
    const label = JSON.stringify(moves);
    assert.deepEqual([a.depth, a.width], [report.depth, report.width], label);
    assert.equal(`${a.move[0]},${a.move[1]}`, report.move, label);
    assert.equal(a.score, report.score, label);
    assert.deepEqual(a.candidates, report.candidates, label);
    assert.equal(a.line.map((c) => c.join(',')).join(' '), report.line, label);
    assert.equal(a.lineEndsForced === 1, report.lineEndsForced, label);
    assert.equal(a.reason, report.reason, label);
    assert.deepEqual(a.reasonCells.map((c) => c.join(',')), report.reasonCells, label);
    for (let x = 0; x < size; x++) {
      for (let y = 0; y < size; y++) {
        if (report.grid[x][y] !== null) assert.equal(a.pointScore[x][y], report.grid[x][y], `${label} ${x},${y}`);
      }
    }
    assert.ok(report.candidates.length > 0, label);
  }
});

test('bad analysis input is refused, not guessed at', async () => {
  const engine = await loadEngine();
  assert.deepEqual(engine.analyse(5, '0'.repeat(24), 6, 8), { error: 'bad position' });
  assert.deepEqual(engine.analyse(5, '0'.repeat(24) + '3', 6, 8), { error: 'bad position' });
  assert.deepEqual(engine.analyse(5, '0'.repeat(25), 7, 8), { error: 'bad settings' });
  assert.deepEqual(engine.analyseAs(5, '0'.repeat(25), 'PLAY'), { error: 'unknown command' });
  assert.deepEqual(engine.analyseAs(5, '0'.repeat(24), 'TURN'), { error: 'bad position' });
});

// Games whose verdicts are plain to see: white ignores an open three
// (a blunder), black then plays elsewhere (a win missed); and a quiet
// opening on 20x20.
const reviewGames = [
  [15, [[7, 7], [0, 0], [8, 7], [0, 2], [9, 7], [0, 4], [3, 3], [6, 7]]],
  [20, [[9, 9], [10, 10], [9, 10], [10, 9], [11, 11], [8, 8]]],
];

test('the review of each move agrees with ostrel-analyse --review', async () => {
  const engine = await loadEngine();
  for (const [size, moves] of reviewGames) {
    const file = path.join(webDir, `review-${size}.txt`);
    fs.writeFileSync(file, [`START ${size}`, ...moves.map(([x, y]) => `${x},${y}`)].join('\n') + '\n');
    const result = spawnSync(path.join(nativeDir, 'ostrel-analyse'), ['--review', file, '--json'], { encoding: 'utf8' });
    assert.equal(result.status, 0, result.stderr);
    const native = result.stdout.trim().split('\n').map((line) => JSON.parse(line)).filter((r) => !r.summary);
    assert.equal(native.length, moves.length);
    moves.forEach((played, i) => {
      const mine = engine.review(size, moves, i, 300);
      const theirs = native[i];
      const where = `${size}: move ${i + 1}`;
      assert.deepEqual(mine.played, played, where);
      // The design engine is deterministic, and so are the win-by-fours
      // proofs; Ostrel Strong runs against a clock, so only its move's
      // legality is checked.
      assert.deepEqual(mine.design, theirs.design, where);
      assert.deepEqual(mine.moverWin, theirs.moverWin || [], where);
      assert.equal(mine.keepsWin, theirs.keepsWin, where);
      assert.deepEqual(mine.opponentWin, theirs.opponentWin || [], where);
      const verdict = mine.missed && mine.blunder ? 'win missed, blunder' : mine.missed ? 'win missed' : mine.blunder ? 'blunder' : 'plain';
      assert.equal(verdict, theirs.verdict, where);
      assert.ok(!moves.slice(0, i).some(([x, y]) => x === mine.strong.move[0] && y === mine.strong.move[1]), where);
    });
    assert.deepEqual(native.map((r) => r.verdict).filter((v) => v !== 'plain'),
      size === 15 ? ['blunder', 'win missed'] : []);
  }
  assert.deepEqual(engine.review(15, [[7, 7], [7, 7]], 1, 300), { error: 'bad game' });
  assert.deepEqual(engine.position(15, [[7, 7]], 2, 300), { error: 'bad game' });
  assert.deepEqual(engine.review(15, [[7, 7]], 1, 300), { error: 'bad game' });
});

// The page classes moves with the very code the tool runs: given the
// tool's scores and engines' moves, the classes and chances agree.
test('the page\'s judgement of a move agrees with ostrel-analyse --review given the same scores', async () => {
  const engine = await loadEngine();
  const [size, moves] = reviewGames[0];
  const file = path.join(webDir, 'review-judge.txt');
  fs.writeFileSync(file, [`START ${size}`, ...moves.map(([x, y]) => `${x},${y}`)].join('\n') + '\n');
  const result = spawnSync(path.join(nativeDir, 'ostrel-analyse'), ['--review', file, '--json', '--strong-depth', '3'], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  const native = result.stdout.trim().split('\n').map((line) => JSON.parse(line));
  const summary = native.pop().summary;
  const classes = native.map((theirs, i) => {
    const mine = engine.judge(size, moves, i, 0,
      { score: theirs.strong.score, byThreats: theirs.byThreats, strongMove: theirs.strong.move, designMove: theirs.design.move },
      // The position after a move is the one before the next; after the
      // last, the score one ply on from the mover's (a proved one's plies less one).
      { score: theirs.move < moves.length ? native[i + 1].strong.score
        : theirs.scoreAfter > 29000 ? -theirs.scoreAfter - 1 : theirs.scoreAfter < -29000 ? 1 - theirs.scoreAfter : -theirs.scoreAfter });
    assert.equal(mine.class, theirs.class, `move ${i + 1}`);
    assert.ok(Math.abs(mine.loss - theirs.loss) < 1e-3, `move ${i + 1}`);
    return mine.class;
  });
  assert.deepEqual([classes[5], classes[6]], ['blunder', 'blunder']);
  assert.equal(summary.white.blunder, classes.filter((c, i) => i % 2 === 1 && c === 'blunder').length);
  // A position alone: the position after black's open three, white to move.
  const position = engine.position(size, moves, 5, 100);
  assert.equal(position.count, 5);
  assert.equal(position.over, false);
  assert.ok(!moves.slice(0, 5).some(([x, y]) => x === position.strong.move[0] && y === position.strong.move[1]));
  // After the last move of a five the game is over, lost for the side to move.
  const five = [[7, 7], [0, 0], [8, 7], [0, 2], [9, 7], [0, 4], [10, 7], [0, 6], [11, 7]];
  assert.deepEqual(engine.position(15, five, 9, 100).over, true);
  assert.ok(engine.position(15, five, 9, 100).strong.score < -29000);
});

test('the strong session answers as Ostrel Strong, and the review leaves its board alone', async () => {
  const engine = await loadEngine();
  engine.resetStrong();
  let out = engine.protocol('ABOUT\n');
  assert.match(out, /name="Ostrel Strong"/);
  out = engine.protocol('START 15\nINFO timeout_turn 200\nBOARD\n3,7,2\n4,7,2\n5,7,2\n6,7,2\n2,7,1\n11,11,1\nDONE\n');
  assert.equal(out.trim().split('\n').at(-1), '7,7');
  // A review on another board size in between: the session's 15x15 board
  // still takes TURN at 14,14 and answers on it.
  engine.review(20, [[19, 19], [0, 0]], 1, 50);
  out = engine.protocol('TURN 14,14\n').trim().split('\n').at(-1);
  const [x, y] = out.split(',').map(Number);
  assert.ok(x >= 0 && x < 15 && y >= 0 && y < 15, out);
});

// Black's stones as given, white's far away in the corners (one fewer
// than black's when `blackToMove` is false, as many otherwise), black first.
function blackShape(blacks, blackToMove = true) {
  const corners = [[0, 0], [14, 0], [0, 14], [14, 14], [0, 2], [14, 2], [0, 12], [14, 12]];
  const moves = [];
  blacks.forEach((b, i) => {
    moves.push(b);
    if (i < blacks.length - 1 || blackToMove) moves.push(corners[i]);
  });
  return moves;
}

const text = (moves) => moves.map(([x, y]) => `${x},${y}`).join(';');

// Textbook renju positions on 15x15, black to move: the cell each makes
// forbidden (or null), and a cell near it that is not.
const renjuCells = [
  ['double three', [[5, 7], [6, 7], [7, 5], [7, 6]], [7, 7], [8, 8]],
  ['double four', [[3, 7], [4, 7], [5, 7], [7, 3], [7, 4], [7, 5]], [7, 7], [6, 6]],
  ['overline', [[2, 7], [3, 7], [4, 7], [6, 7], [7, 7]], [5, 7], [8, 7]],
  // A four and a three is no forbidden move.
  ['four-three', [[3, 7], [4, 7], [5, 7], [7, 5], [7, 6]], null, [7, 7]],
];

test('black\'s forbidden cells under renju come from the engine', async () => {
  const engine = await loadEngine();
  for (const [name, blacks, banned, allowed] of renjuCells) {
    const cells = engine.forbidden(15, text(blackShape(blacks)));
    const has = ([x, y]) => cells.some(([cx, cy]) => cx === x && cy === y);
    if (banned) assert.ok(has(banned), `${name}: ${JSON.stringify(cells)}`);
    assert.ok(!has(allowed), `${name}: ${JSON.stringify(cells)}`);
    // The same cells whoever is to move: white's extra stone is far away.
    assert.deepEqual(engine.forbidden(15, text([...blackShape(blacks), [14, 7]])), cells, name);
  }
  // Black's exact five is never forbidden, though it is an overline's
  // neighbour cell in the same shape.
  const five = engine.forbidden(15, text(blackShape([[3, 7], [4, 7], [5, 7], [6, 7], [8, 7], [9, 7], [10, 7]])));
  assert.ok(!five.some(([x, y]) => x === 2 && y === 7), JSON.stringify(five));
  assert.ok(five.some(([x, y]) => x === 7 && y === 7), JSON.stringify(five));
  assert.deepEqual(engine.forbidden(15, ''), []);
  assert.ok(engine.forbidden(15, '7,7;7,7').error);
  assert.ok(engine.forbidden(15, '7,7;15,0').error);
});

test('the review under renju flags black\'s forbidden move, and only under renju', async () => {
  const engine = await loadEngine();
  const moves = [...blackShape([[5, 7], [6, 7], [7, 5], [7, 6]]), [7, 7]];
  const foul = moves.length - 1;
  assert.equal(engine.review(15, moves, foul, 50, 4).forbidden, true);
  assert.equal(engine.review(15, moves, foul, 50, 0).forbidden, false);
  assert.equal(engine.review(15, moves, foul - 2, 50, 4).forbidden, false);
  // White's move on the same cell is no foul: renju binds black alone.
  const white = [...moves.slice(0, -2), [7, 7]];
  assert.equal(engine.review(15, white, white.length - 1, 50, 4).forbidden, false);
});

test('the review\'s wins by fours follow caro\'s six under rule 8 and not under rule 9', async () => {
  const engine = await loadEngine();
  // Black's row 7: X X X _ X X at 2..7 between white's 1,7 and 8,7; the
  // gap makes six, blocked at both ends.
  const moves = [[2, 7], [1, 7], [3, 7], [8, 7], [4, 7], [0, 0], [6, 7], [14, 0], [7, 7], [0, 14]];
  const last = moves.length - 1;
  assert.deepEqual(engine.review(15, moves, last, 50, 8).opponentWin, [[5, 7]]);
  assert.deepEqual(engine.review(15, moves, last, 50, 9).opponentWin, []);
});
