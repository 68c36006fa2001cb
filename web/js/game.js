// The game model: a board size, the rule and the moves played, black first.
// Plain data and pure functions, so the page, the records and the tests share
// them. A cell is {x, y} with 0-based coordinates, x the column, as the
// engine's protocol counts them.

export const MIN_SIZE = 5;
export const MAX_SIZE = 20;
export const BLACK = 1;
export const WHITE = 2;

// The rules as INFO rule names them, by their bits.
export const FREESTYLE = 0;
export const STANDARD = 1;
export const RENJU = 4;
export const CARO = 8;
export const CARO_EXACT = CARO | STANDARD;

// Each rule's bits, its name in the page's address and its label.
export const RULES = [
  { rule: FREESTYLE, name: 'freestyle', label: 'Freestyle' },
  { rule: STANDARD, name: 'standard', label: 'Standard (exactly five)' },
  { rule: RENJU, name: 'renju', label: 'Renju' },
  { rule: CARO, name: 'caro', label: 'Caro' },
  { rule: CARO_EXACT, name: 'caro5', label: 'Caro (exact five)' },
];

export function ruleNamed(name) {
  const found = RULES.find((r) => r.name === name);
  return found ? found.rule : null;
}

export function ruleName(rule) {
  return RULES.find((r) => r.rule === rule).name;
}

const DIRECTIONS = [[1, 0], [0, 1], [1, 1], [1, -1]];

// A game: {size, rule, moves: [{x, y, t}], foul}, t the move's thinking time
// in milliseconds (0 when unknown), rule one of the RULES' bits, foul the
// index of a forbidden move of black's under renju (the engine judges
// those, not this file), which ends the game; absent when there is none.
export function newGame(size, rule = FREESTYLE) {
  return { size, rule, moves: [] };
}

function ruleOf(game) {
  return game.rule || FREESTYLE;
}

// The colour of move number i (0-based): black plays the even ones.
export function colourOfMove(i) {
  return i % 2 === 0 ? BLACK : WHITE;
}

export function sideToMove(game) {
  return colourOfMove(game.moves.length);
}

// The board as a flat array, index y * size + x: 0 empty, BLACK or WHITE.
export function boardOf(game, moveCount = game.moves.length) {
  const cells = new Array(game.size * game.size).fill(0);
  for (let i = 0; i < moveCount; i++) {
    const m = game.moves[i];
    cells[m.y * game.size + m.x] = colourOfMove(i);
  }
  return cells;
}

// A cell as players write it: the column's letter, a to t from the left
// (no letter skipped, as gomoku and renju records write them), then the
// row's number, 1 to size from the bottom. The page draws y = 0 at the
// top, so the row is size - y. Only what the page shows is named so: the
// protocol, the records and the links keep the engine's 0-based x,y.
export function cellName(x, y, size) {
  return `${'abcdefghijklmnopqrst'[x]}${size - y}`;
}

export function inBoard(size, x, y) {
  return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < size && y < size;
}

// The run through (x, y) that wins for the stone standing there under
// `rule`, as a list of cells, or null: five or more under freestyle and for
// white under renju, exactly five under standard and for black under
// renju; under caro six or more, or exactly five with an end open or at
// the board's edge; under caro with exact five only that five. Checked
// after each move, so only lines through the last stone can hold a new
// win. The one test of a win: the game, the records and the review all
// ask it.
export function winThrough(size, cells, x, y, rule = FREESTYLE) {
  const colour = cells[y * size + x];
  if (!colour) return null;
  const caro = rule === CARO || rule === CARO_EXACT;
  const sixWins = rule === FREESTYLE || rule === CARO || (rule === RENJU && colour === WHITE);
  for (const [dx, dy] of DIRECTIONS) {
    const run = [{ x, y }];
    const blocked = [];
    for (const sign of [1, -1]) {
      let cx = x + sign * dx;
      let cy = y + sign * dy;
      while (inBoard(size, cx, cy) && cells[cy * size + cx] === colour) {
        run.push({ x: cx, y: cy });
        cx += sign * dx;
        cy += sign * dy;
      }
      blocked.push(inBoard(size, cx, cy) && cells[cy * size + cx] === 3 - colour);
    }
    if (run.length < 5 || (run.length > 5 && !sixWins)) continue;
    if (caro && run.length === 5 && blocked[0] && blocked[1]) continue;
    return run.sort((a, b) => a.x - b.x || a.y - b.y);
  }
  return null;
}

// Where the game stands: {over, winner (BLACK, WHITE or 0), five (cells or
// null), draw, foul (black's forbidden move {x, y}, or null)}.
export function outcome(game) {
  const n = game.moves.length;
  const none = { over: false, winner: 0, five: null, draw: false, foul: null };
  if (n === 0) return none;
  if (Number.isInteger(game.foul) && game.foul < n) {
    return { ...none, over: true, winner: WHITE, foul: game.moves[game.foul] };
  }
  const cells = boardOf(game);
  const last = game.moves[n - 1];
  const five = winThrough(game.size, cells, last.x, last.y, ruleOf(game));
  if (five) return { ...none, over: true, winner: colourOfMove(n - 1), five };
  const draw = n === game.size * game.size;
  return { ...none, over: draw, draw };
}

// Checks a list of moves for a board of `size`: every cell on the board and
// empty, and no move after a win under `rule`. Returns null when legal, else
// {index, message} for the first bad move. Renju's forbidden moves are the
// engine's to find, not this check's.
export function checkMoves(size, moves, rule = FREESTYLE) {
  const cells = new Array(size * size).fill(0);
  for (let i = 0; i < moves.length; i++) {
    const { x, y } = moves[i];
    if (!inBoard(size, x, y)) {
      return { index: i, message: `move ${i + 1} (${x},${y}) is off the ${size}x${size} board` };
    }
    if (cells[y * size + x]) {
      return { index: i, message: `move ${i + 1} (${x},${y}) is on a cell already taken` };
    }
    cells[y * size + x] = colourOfMove(i);
    if (i < moves.length - 1 && winThrough(size, cells, x, y, rule)) {
      return { index: i + 1, message: `move ${i + 2} comes after the game ended with five at move ${i + 1}` };
    }
  }
  return null;
}

// The game with one more move; the caller has checked it is legal.
export function withMove(game, x, y, t = 0) {
  return { size: game.size, rule: ruleOf(game), moves: [...game.moves, { x, y, t }] };
}

// The game ended by black's forbidden move number `index` (0-based).
export function withFoul(game, index) {
  return { ...game, foul: index };
}

export function isEmptyCell(game, x, y) {
  return inBoard(game.size, x, y) && !game.moves.some((m) => m.x === x && m.y === y);
}

// How many moves an undo takes back for the person playing `colour`: their
// last move and everything after it (the engine's reply), so it is their
// turn again. 0 when they have not moved.
export function undoCount(game, colour) {
  for (let i = game.moves.length - 1; i >= 0; i--) {
    if (colourOfMove(i) === colour) return game.moves.length - i;
  }
  return 0;
}

export function withoutLast(game, count) {
  return { size: game.size, rule: ruleOf(game), moves: game.moves.slice(0, game.moves.length - count) };
}

// The position before move `moveCount` as the analysis reads it: a string
// of size * size characters, cell (x, y) at y * size + x, '1' a stone of
// the side to move, '2' the other side's, '0' empty.
export function analysisCells(game, moveCount = game.moves.length) {
  const toMove = colourOfMove(moveCount);
  return boardOf(game, moveCount)
    .map((c) => (c === 0 ? '0' : c === toMove ? '1' : '2'))
    .join('');
}
