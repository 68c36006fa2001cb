// The page's game model and records, run under node: they are plain
// modules with no browser in them.
import test from 'node:test';
import assert from 'node:assert/strict';

import { checkMoves, outcome, undoCount, analysisCells, BLACK, WHITE } from '../../web/js/game.js';
import { formatPsq, formatMoveList, parseRecord, parsePsq, formatHash, parseHash } from '../../web/js/records.js';

const game = {
  size: 15,
  moves: [
    { x: 7, y: 7, t: 0 },
    { x: 8, y: 6, t: 120 },
    { x: 0, y: 14, t: 3 },
  ],
};

test('a .psq record is CR LF text with a size line and 1-based x,y,time moves', () => {
  assert.equal(formatPsq(game), 'Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n9,7,120\r\n1,15,3\r\n');
});

test('records read back to the same game', () => {
  assert.deepEqual(parseRecord(formatPsq(game), 20).game, game);
  const fromList = parseRecord(formatMoveList(game), 20).game;
  assert.deepEqual(fromList, { size: 15, moves: game.moves.map((m) => ({ ...m, t: 0 })) });
  const link = parseHash(formatHash(game, 'white'));
  assert.equal(link.you, 'white');
  assert.deepEqual(link.game.moves.map((m) => [m.x, m.y]), [[7, 7], [8, 6], [0, 14]]);
});

test('a manager\'s trailing lines after the moves are skipped', () => {
  const text = 'Piskvorky 20x20, 11:11, 0\r\n10,10,5\r\n11,10,7\r\npbrain-one.exe\r\npbrain-two.exe\r\n-1\r\n';
  const parsed = parsePsq(text);
  assert.equal(parsed.error, undefined);
  assert.equal(parsed.game.size, 20);
  assert.deepEqual(parsed.game.moves, [{ x: 9, y: 9, t: 5 }, { x: 10, y: 9, t: 7 }]);
});

test('a move list without START takes the given size; LF or CR LF both read', () => {
  const parsed = parseRecord('3,4\r\n\r\n4,4\n', 9);
  assert.deepEqual(parsed.game, { size: 9, moves: [{ x: 3, y: 4, t: 0 }, { x: 4, y: 4, t: 0 }] });
});

// Each bad record is refused with a message naming where it went wrong.
const badRecords = [
  ['empty text', '   \n', /empty/],
  ['size out of range', 'Piskvorky 25x25, 11:11, 0\r\n1,1,0\r\n', /line 1: board size 25/],
  ['a board that is not square', 'Piskvorky 15x20, 11:11, 0\r\n', /line 1: .*square/],
  ['a psq cell off the board', 'Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n16,1,0\r\n', /line 3: move 2 \(15,0\) is off/],
  ['a psq cell given twice', 'Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n9,9,0\r\n8,8,0\r\n', /line 4: move 3 .* taken/],
  ['a broken line among the moves', 'Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n8;9;0\r\n9,9,0\r\n', /line 3: "8;9;0" is not a move/],
  ['a move list word', 'START 15\n7,7\nfoo\n', /line 3: "foo" is not a move/],
  ['a move list START out of range', 'START 4\n1,1\n', /line 1: board size 4/],
  ['a move list cell off the board', 'START 10\n7,7\n10,3\n', /line 3: move 2 \(10,3\) is off the 10x10 board/],
  ['moves after a five', 'START 15\n0,0\n0,1\n1,0\n1,1\n2,0\n2,1\n3,0\n3,1\n4,0\n5,5\n', /line 11: move 10 comes after the game ended/],
];

test('malformed and illegal records are refused with the line at fault', () => {
  for (const [name, text, message] of badRecords) {
    const parsed = parseRecord(text, 15);
    assert.equal(parsed.game, undefined, name);
    assert.match(parsed.error, message, name);
  }
});

test('broken links are refused', () => {
  assert.deepEqual(parseHash(''), { empty: true });
  assert.match(parseHash('#size=30&moves=').error, /board size 30/);
  assert.match(parseHash('#size=15&you=red&moves=').error, /neither black nor white/);
  assert.match(parseHash('#size=15&you=black&moves=7,7;7,7').error, /taken/);
  assert.match(parseHash('#size=15&you=black&moves=7,7;x').error, /move 2 "x"/);
});

test('five or more in any direction ends the game; a full board is a draw', () => {
  const lines = [
    [[0, 0], [1, 0], [2, 0], [3, 0], [4, 0]],
    [[3, 1], [3, 2], [3, 3], [3, 4], [3, 5]],
    [[2, 2], [3, 3], [4, 4], [5, 5], [6, 6]],
    [[6, 2], [5, 3], [4, 4], [3, 5], [2, 6]],
  ];
  for (const line of lines) {
    // White answers far away on row 8, leaving black's line alone.
    const moves = [];
    line.forEach(([x, y], i) => {
      moves.push({ x, y });
      if (i < line.length - 1) moves.push({ x: i, y: 8 });
    });
    const result = outcome({ size: 9, moves });
    assert.equal(result.winner, BLACK, JSON.stringify(line));
    assert.deepEqual(result.five.map((c) => [c.x, c.y]).sort(), line.map((c) => c).sort());
    const short = outcome({ size: 9, moves: moves.slice(0, -1) });
    assert.equal(short.over, false);
  }
  // Six in a row (the middle stone last) wins too.
  const six = [[0, 0], [0, 8], [1, 0], [1, 8], [3, 0], [3, 8], [4, 0], [4, 8], [5, 0], [8, 8], [2, 0]];
  assert.equal(outcome({ size: 9, moves: six.map(([x, y]) => ({ x, y })) }).five.length, 6);
  // A 5x5 board filled without five for either side: columns in pairs
  // of colours, shifted row by row.
  const colourAt = (x, y) => (Math.floor((x + 2 * y) / 2) % 2 === 0 ? BLACK : WHITE);
  const blacks = [];
  const whites = [];
  for (let y = 0; y < 5; y++) for (let x = 0; x < 5; x++) (colourAt(x, y) === BLACK ? blacks : whites).push({ x, y });
  assert.equal(blacks.length, 13);
  const moves = [];
  for (let i = 0; i < whites.length; i++) moves.push(blacks[i], whites[i]);
  moves.push(blacks[blacks.length - 1]);
  assert.equal(checkMoves(5, moves), null);
  assert.deepEqual(outcome({ size: 5, moves }), { over: true, winner: 0, five: null, draw: true });
  assert.equal(outcome({ size: 5, moves: moves.slice(0, -1) }).over, false);
});

test('undo takes back the person\'s last move and the reply after it', () => {
  const g = { size: 15, moves: [{ x: 7, y: 7 }, { x: 8, y: 8 }, { x: 6, y: 6 }, { x: 9, y: 9 }] };
  assert.equal(undoCount(g, BLACK), 2);   // black's move and white's reply
  assert.equal(undoCount(g, WHITE), 1);   // white moved last: just that move
  assert.equal(undoCount({ size: 15, moves: [{ x: 7, y: 7 }] }, WHITE), 0);
});

test('the analysis sees the position before a move from the side to move', () => {
  const g = { size: 5, moves: [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 4, y: 4 }] };
  // Before move 3, black is to move: black's stones are '1'.
  assert.equal(analysisCells(g, 2), '12000' + '0'.repeat(20));
  // After it, white is to move.
  assert.equal(analysisCells(g), '21000' + '0'.repeat(19) + '2');
});
