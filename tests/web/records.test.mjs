// The page's game model and records, run under node: they are plain
// modules with no browser in them.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  checkMoves, outcome, undoCount, analysisCells, withFoul, cellName, BLACK, WHITE, FREESTYLE, STANDARD, RENJU, CARO, CARO_EXACT,
} from '../../web/js/game.js';
import { formatPsq, formatMoveList, parseRecord, parsePsq, formatHash, parseHash } from '../../web/js/records.js';

const game = {
  size: 15,
  rule: FREESTYLE,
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
  assert.deepEqual(fromList, { size: 15, rule: FREESTYLE, moves: game.moves.map((m) => ({ ...m, t: 0 })) });
  const settings = { you: 'white', opponent: 'strong', thinkMs: 3000 };
  const link = parseHash(formatHash(game, settings));
  assert.deepEqual([link.you, link.opponent, link.thinkMs], ['white', 'strong', 3000]);
  assert.deepEqual(link.game.moves.map((m) => [m.x, m.y]), [[7, 7], [8, 6], [0, 14]]);
  assert.equal(link.game.rule, FREESTYLE);
  // A link names the opponent and the think time always, the rule only
  // when it is not freestyle.
  const design = { you: 'black', opponent: 'design', thinkMs: 1000 };
  assert.equal(formatHash(game, design), '#size=15&you=black&opponent=ostrel&think=1000&moves=7,7;8,6;0,14');
  const strong = { you: 'black', opponent: 'strong', thinkMs: 300 };
  const renju = formatHash({ ...game, rule: RENJU }, strong);
  assert.equal(renju, '#size=15&you=black&opponent=strong&think=300&rule=renju&moves=7,7;8,6;0,14');
  assert.deepEqual([parseHash(renju).game.rule, parseHash(renju).thinkMs], [RENJU, 300]);
  assert.equal(parseHash('#size=15&you=black&rule=caro&moves=').game.rule, CARO);
  const caroExact = formatHash({ ...game, rule: CARO_EXACT }, strong);
  assert.equal(caroExact, '#size=15&you=black&opponent=strong&think=300&rule=caro5&moves=7,7;8,6;0,14');
  assert.equal(parseHash(caroExact).game.rule, CARO_EXACT);
});

test('a link without opponent or think time gets the engine its rule needs and 1 s', () => {
  const cases = [
    ['#size=15&you=black&moves=7,7', 'design'],
    ['#size=15&you=black&rule=renju&moves=7,7', 'strong'],
    ['#size=15&you=black&rule=standard&moves=', 'strong'],
  ];
  for (const [hash, opponent] of cases) {
    const parsed = parseHash(hash);
    assert.deepEqual([parsed.opponent, parsed.thinkMs], [opponent, 1000], hash);
  }
});

// Players' names of cells: (x, y) with y = 0 the top row as the page draws
// it, so rows count up from the bottom; no letter is skipped.
test('cells are named by column letter and row number from the bottom', () => {
  const cases = [
    [0, 14, 15, 'a1'], [14, 0, 15, 'o15'], [7, 7, 15, 'h8'], [8, 6, 15, 'i9'],
    [8, 0, 20, 'i20'], [19, 19, 20, 't1'], [9, 10, 20, 'j10'], [0, 0, 5, 'a5'], [4, 4, 5, 'e1'],
  ];
  for (const [x, y, size, name] of cases) assert.equal(cellName(x, y, size), name, `${x},${y} on ${size}`);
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
  assert.deepEqual(parsed.game, { size: 9, rule: FREESTYLE, moves: [{ x: 3, y: 4, t: 0 }, { x: 4, y: 4, t: 0 }] });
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
  assert.match(parseHash('#size=15&you=black&rule=gomoku&moves=').error, /rule "gomoku" is none of/);
  assert.match(parseHash('#size=15&you=black&opponent=rapfi&moves=').error, /opponent "rapfi" is none of ostrel, strong/);
  assert.match(parseHash('#size=15&you=black&opponent=ostrel&rule=renju&moves=').error, /"ostrel" plays freestyle only, not renju/);
  assert.match(parseHash('#size=15&you=black&think=2000&moves=').error, /think time "2000" is none of 300, 1000, 3000/);
  assert.match(parseHash('#size=15&you=black&think=1s&moves=').error, /think time "1s"/);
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
  assert.deepEqual(outcome({ size: 5, moves }), { over: true, winner: 0, five: null, draw: true, foul: null });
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

// Row 4 of a 9x9 board: the mover's stones at `row`, the last one played
// at (4,4); the other side's at `blockers` on the same row; the moves left
// over stand apart on rows 0 and 8.
function rowGame(rule, colour, row, blockers) {
  const mine = row.filter((x) => x !== 4).map((x) => ({ x, y: 4 }));
  mine.push({ x: 4, y: 4 });
  const theirs = blockers.map((x) => ({ x, y: 4 }));
  const apart = [0, 2, 4, 6, 8].flatMap((x) => [{ x, y: 8 }, { x, y: 0 }]);
  const wanted = colour === BLACK ? mine.length - 1 : mine.length;
  while (theirs.length < wanted) theirs.push(apart.shift());
  const [blacks, whites] = colour === BLACK ? [mine, theirs] : [theirs, mine];
  const moves = [];
  blacks.forEach((m, i) => moves.push(m, ...(i < whites.length ? [whites[i]] : [])));
  return { size: 9, rule, moves };
}

test('each rule judges the row it is given', () => {
  const five = [2, 3, 4, 5, 6];
  const six = [1, 2, 3, 4, 5, 6];
  // [rule, colour, row of the mover's stones, the other side's stones on
  // the row, whether the last stone wins]
  const cases = [
    [FREESTYLE, BLACK, six, [], true],
    [STANDARD, BLACK, five, [], true],
    [STANDARD, WHITE, six, [], false],
    [RENJU, BLACK, six, [], false],
    [RENJU, WHITE, six, [], true],
    [RENJU, BLACK, five, [], true],
    [CARO, BLACK, five, [1], true],
    [CARO, BLACK, five, [1, 7], false],
    // Under caro six wins whatever its ends; with exact five it never does.
    [CARO, WHITE, six, [], true],
    [CARO, BLACK, six, [0, 7], true],
    [CARO_EXACT, WHITE, six, [], false],
    [CARO_EXACT, BLACK, five, [1], true],
    [CARO_EXACT, BLACK, five, [1, 7], false],
    // The board's edge blocks nothing under caro.
    [CARO, WHITE, [0, 1, 2, 3, 4], [5], true],
    [CARO_EXACT, WHITE, [0, 1, 2, 3, 4], [5], true],
  ];
  for (const [rule, colour, row, blockers, wins] of cases) {
    const g = rowGame(rule, colour, row, blockers);
    const label = JSON.stringify([rule, colour, row, blockers]);
    const result = outcome(g);
    assert.equal(result.over, wins, label);
    assert.equal(result.winner, wins ? colour : 0, label);
    // The same row played earlier and followed by a move: an import with a
    // move after a win is refused, and only then.
    const after = [...g.moves, { x: 8, y: 6 }];
    assert.equal(checkMoves(9, after, rule) !== null, wins, label);
  }
});

test('black\'s forbidden move, once the engine has named it, ends the game for white', () => {
  const g = { size: 15, rule: RENJU, moves: [{ x: 7, y: 7 }, { x: 0, y: 0 }, { x: 8, y: 8 }] };
  assert.equal(outcome(g).over, false);
  const result = outcome(withFoul(g, 2));
  assert.deepEqual([result.over, result.winner, result.foul], [true, WHITE, { x: 8, y: 8 }]);
});
