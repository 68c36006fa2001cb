// Game records: piskvork's .psq text, a plain move list and the page
// address. Parsers return {game} or {error} and never throw, so a bad
// record can be reported without touching the game on the board. Neither
// record names a rule: it is read under the rule it is given, the page's.
import {
  MIN_SIZE, MAX_SIZE, FREESTYLE, RULES, checkMoves, ruleNamed, ruleName,
} from './game.js';

// .psq: CR LF lines; "Piskvorky NxN, 11:11, 0", then "x,y,t" per move with
// 1-based coordinates. The header's tail means nothing to us and is written
// as piskvork writes it.
export function formatPsq(game) {
  const lines = [`Piskvorky ${game.size}x${game.size}, 11:11, 0`];
  for (const m of game.moves) lines.push(`${m.x + 1},${m.y + 1},${Math.max(0, Math.round(m.t || 0))}`);
  return lines.join('\r\n') + '\r\n';
}

// A move list: "START n", then "x,y" per move with the engine's 0-based
// coordinates, black first; ostrel-analyse reads the same text.
export function formatMoveList(game) {
  return [`START ${game.size}`, ...game.moves.map((m) => `${m.x},${m.y}`)].join('\n') + '\n';
}

function splitLines(text) {
  const lines = text.split(/\r\n|\r|\n/);
  while (lines.length && lines[lines.length - 1].trim() === '') lines.pop();
  return lines;
}

function checkedGame(size, moves, lineOf, rule) {
  const bad = checkMoves(size, moves, rule);
  if (bad) return { error: `line ${lineOf[bad.index]}: ${bad.message}` };
  return { game: { size, rule, moves } };
}

function sizeError(size) {
  if (size < MIN_SIZE || size > MAX_SIZE) {
    return `board size ${size} is not supported (${MIN_SIZE} to ${MAX_SIZE})`;
  }
  return null;
}

const PSQ_HEADER = /^\s*Piskvorky\s+(\d+)\s*x\s*(\d+)\b/i;
const PSQ_MOVE = /^\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*$/;

export function looksLikePsq(text) {
  return PSQ_HEADER.test(text.split(/\r\n|\r|\n/, 1)[0]);
}

// Reads a .psq record. The moves run up to the first line that is not a
// move; the lines after them (players, result) are skipped, but a move
// line among them means the move list was broken, not finished.
export function parsePsq(text, rule = FREESTYLE) {
  const lines = splitLines(text);
  const header = PSQ_HEADER.exec(lines[0] || '');
  if (!header) return { error: 'line 1: a .psq record starts with "Piskvorky NxN, ..."' };
  const width = Number(header[1]);
  const height = Number(header[2]);
  if (width !== height) return { error: `line 1: the board is ${width}x${height}; only square boards are played here` };
  const bad = sizeError(width);
  if (bad) return { error: `line 1: ${bad}` };
  const moves = [];
  const lineOf = [];
  let i = 1;
  for (; i < lines.length; i++) {
    const m = PSQ_MOVE.exec(lines[i]);
    if (!m) break;
    moves.push({ x: Number(m[1]) - 1, y: Number(m[2]) - 1, t: Math.max(0, Number(m[3])) });
    lineOf.push(i + 1);
  }
  for (let j = i; j < lines.length; j++) {
    if (PSQ_MOVE.test(lines[j])) {
      return { error: `line ${i + 1}: "${lines[i].trim()}" is not a move "x,y,time", yet moves follow it` };
    }
  }
  return checkedGame(width, moves, lineOf, rule);
}

const LIST_MOVE = /^\s*(-?\d+)\s*,\s*(-?\d+)\s*$/;
const LIST_START = /^\s*START\s+(\d+)\s*$/i;

// Reads a move list: an optional "START n" line, then "x,y" per line
// (0-based), blank lines ignored. Without START the board is `defaultSize`.
export function parseMoveList(text, defaultSize, rule = FREESTYLE) {
  const lines = splitLines(text);
  let size = defaultSize;
  const moves = [];
  const lineOf = [];
  let first = true;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.trim() === '') continue;
    const start = LIST_START.exec(line);
    if (start && first) {
      first = false;
      size = Number(start[1]);
      const bad = sizeError(size);
      if (bad) return { error: `line ${i + 1}: ${bad}` };
      continue;
    }
    first = false;
    const m = LIST_MOVE.exec(line);
    if (!m) return { error: `line ${i + 1}: "${line.trim().slice(0, 40)}" is not a move "x,y"` };
    moves.push({ x: Number(m[1]), y: Number(m[2]), t: 0 });
    lineOf.push(i + 1);
  }
  return checkedGame(size, moves, lineOf, rule);
}

// Either kind of record, told apart by the .psq header.
export function parseRecord(text, defaultSize, rule = FREESTYLE) {
  if (text.trim() === '') return { error: 'the record is empty' };
  return looksLikePsq(text) ? parsePsq(text, rule) : parseMoveList(text, defaultSize, rule);
}

// The think times offered for Ostrel Strong, in milliseconds, and the
// opponents by their names in the address: Ostrel as designed is "ostrel",
// Ostrel Strong "strong" (the page's own names are 'design' and 'strong').
export const THINK_TIMES = [300, 1000, 3000];
export const DEFAULT_THINK_MS = 1000;
const OPPONENT_NAMES = { design: 'ostrel', strong: 'strong' };

// The page address keeps the game and how it is played:
// "#size=15&you=black&opponent=strong&think=1000&rule=renju&moves=7,7;8,6",
// 0-based cells as in the move list; "rule=" only for a game not played
// freestyle. settings: {you ('black' or 'white'), opponent ('design' or
// 'strong'), thinkMs}.
export function formatHash(game, settings) {
  const moves = game.moves.map((m) => `${m.x},${m.y}`).join(';');
  const rule = game.rule ? `&rule=${ruleName(game.rule)}` : '';
  const opponent = OPPONENT_NAMES[settings.opponent];
  return `#size=${game.size}&you=${settings.you}&opponent=${opponent}&think=${settings.thinkMs}${rule}&moves=${moves}`;
}

// Reads an address fragment: {game, you, opponent, thinkMs}, {empty: true}
// when it holds no game, or {error}. An address without an opponent or
// think time (as the page wrote them before it kept them) gets Ostrel
// Strong under a rule other than freestyle, Ostrel as designed otherwise,
// and the default think time.
export function parseHash(hash) {
  const text = hash.replace(/^#/, '');
  if (text === '') return { empty: true };
  const params = new URLSearchParams(text);
  const sizeText = params.get('size');
  if (!sizeText || !/^\d+$/.test(sizeText)) return { error: 'the link has no board size' };
  const size = Number(sizeText);
  const bad = sizeError(size);
  if (bad) return { error: `the link's ${bad}` };
  const you = params.get('you') || 'black';
  if (you !== 'black' && you !== 'white') return { error: `the link's side "${you}" is neither black nor white` };
  const rule = ruleNamed(params.get('rule') || 'freestyle');
  if (rule === null) {
    return { error: `the link's rule "${params.get('rule')}" is none of ${RULES.map((r) => r.name).join(', ')}` };
  }
  const opponentText = params.get('opponent');
  let opponent = rule === FREESTYLE ? 'design' : 'strong';
  if (opponentText !== null) {
    opponent = Object.keys(OPPONENT_NAMES).find((key) => OPPONENT_NAMES[key] === opponentText);
    if (!opponent) {
      return { error: `the link's opponent "${opponentText}" is none of ${Object.values(OPPONENT_NAMES).join(', ')}` };
    }
    if (opponent === 'design' && rule !== FREESTYLE) {
      return { error: `the link's opponent "${opponentText}" plays freestyle only, not ${ruleName(rule)}` };
    }
  }
  const thinkText = params.get('think');
  const thinkMs = thinkText === null ? DEFAULT_THINK_MS : Number(thinkText);
  if (thinkText !== null && (!/^\d+$/.test(thinkText) || !THINK_TIMES.includes(thinkMs))) {
    return { error: `the link's think time "${thinkText}" is none of ${THINK_TIMES.join(', ')} (milliseconds)` };
  }
  const movesText = params.get('moves') || '';
  const moves = [];
  if (movesText !== '') {
    for (const [k, item] of movesText.split(';').entries()) {
      const m = LIST_MOVE.exec(item);
      if (!m) return { error: `the link's move ${k + 1} "${item}" is not a move "x,y"` };
      moves.push({ x: Number(m[1]), y: Number(m[2]), t: 0 });
    }
  }
  const illegal = checkMoves(size, moves, rule);
  if (illegal) return { error: `the link's ${illegal.message}` };
  return { game: { size, rule, moves }, you, opponent, thinkMs };
}
