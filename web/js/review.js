// The game review's views: the move shown as a coach would put it (its
// class, the chance it gave away, the better move, the proofs), each side's
// summary, the move list with its marks and the winning-chance graph.
// Render-only; the page runs the review and steps through it. The classes
// and chances come from the engine, which the review tool shares.
import { cellName } from './game.js';

const MATE = 30000;
const MATE_BOUND = MATE - 1000;

// Worst first, as the summary lists them.
export const CLASSES = ['blunder', 'mistake', 'inaccuracy', 'good', 'best'];
const MARKED = ['blunder', 'mistake', 'inaccuracy'];

function escapeHtml(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

function row(label, value, key) {
  return `<dt>${label}</dt><dd data-field="${key}">${value}</dd>`;
}

function percent(chance) {
  return `${Math.round(chance * 100)}%`;
}

// The proofs' verdict: a forbidden move lost the game at once, nothing
// else about it matters.
export function verdictOf(review) {
  if (review.forbidden) return 'forbidden';
  if (review.missed && review.blunder) return 'win missed, blunder';
  if (review.missed) return 'win missed';
  if (review.blunder) return 'blunder';
  return 'plain';
}

// Black's winning chance after move `number` (0: the empty board's, before
// the first move), from the engine's chances for the mover.
export function blackChance(results, number) {
  if (number === 0) return results[0] ? results[0].chanceBefore : null;
  const r = results[number - 1];
  if (!r) return null;
  return number % 2 === 1 ? r.chanceAfter : 1 - r.chanceAfter;
}

// A position's score for its side to move, in words: a proved result
// counted from this position, or the side's chance.
function positionText(strong, toMove) {
  const other = toMove === 'black' ? 'white' : 'black';
  const { score } = strong;
  if (Math.abs(score) > MATE_BOUND) {
    const winner = score > 0 ? toMove : other;
    const Winner = winner[0].toUpperCase() + winner.slice(1);
    if (strong.byThreats) return `${Winner} wins by threats (proved, length not counted)`;
    const plies = MATE - Math.abs(score);
    if (plies === 0) return `${Winner} has won`;
    const moves = Math.ceil(plies / 2);
    return `${Winner} wins: five in ${moves} ${moves === 1 ? 'move' : 'moves'} (${plies} ${plies === 1 ? 'ply' : 'plies'})`;
  }
  return `score ${score} for ${toMove}, depth ${strong.depth}`;
}

function summaryMarkup(results) {
  const parts = ['<div class="summary-box"><table class="review-summary" id="review-summary"><thead><tr><th></th>'];
  for (const c of CLASSES) parts.push(`<th>${c}</th>`);
  parts.push('<th>accuracy</th></tr></thead><tbody>');
  for (const side of ['black', 'white']) {
    const own = results.filter((r) => r && (r.number % 2 === 1) === (side === 'black'));
    parts.push(`<tr data-side="${side}"><th>${side}</th>`);
    for (const c of CLASSES) parts.push(`<td data-class="${c}">${own.filter((r) => r.class === c).length}</td>`);
    const accuracy = own.length ? own.reduce((sum, r) => sum + (1 - r.loss), 0) / own.length * 100 : 100;
    parts.push(`<td data-accuracy>${accuracy.toFixed(1)}%</td></tr>`);
  }
  parts.push('</tbody></table></div>');
  return parts.join('');
}

// state: {game (its rule read here), results (move reviews by move
// index, holes where not yet judged), positions (by moves played),
// total, shown, done, checking ({done, total} while the flagged moves are
// checked deeper), failed}.
export function reviewMarkup(state) {
  const { results, total, shown } = state;
  const cellText = (pair) => cellName(pair[0], pair[1], state.game.size);
  const parts = [];
  const judged = results.filter(Boolean).length;
  const progress = state.done ? `All ${total} moves reviewed.`
    : state.failed ? `The review stopped: ${escapeHtml(state.failed)}`
      : state.checking ? `Checking the flagged moves deeper: ${state.checking.done} of ${state.checking.total}…`
        : `Reviewing move ${Math.min(judged + 1, total)} of ${total}…`;
  parts.push(`<p class="review-progress" data-done="${state.done}">${progress}</p>`);
  parts.push(shownMarkup(state, cellText));
  // Each side's summary comes last, so that on a phone the move shown sits
  // right under the board.
  if (state.done) parts.push(summaryMarkup(results));
  return parts.join('');
}

function shownMarkup(state, cellText) {
  const { results, shown } = state;
  const parts = [];
  if (shown === 0) {
    parts.push('<p class="quiet">The empty board: step forward to the first move.</p>');
    return parts.join('');
  }
  const colour = shown % 2 === 1 ? 'black' : 'white';
  parts.push(`<p class="who">Move ${shown} (${colour})</p>`);
  const r = results[shown - 1];
  if (!r) {
    parts.push('<p class="quiet busy">Not reviewed yet…</p>');
    return parts.join('');
  }
  const verdict = verdictOf(r);
  parts.push('<dl>');
  parts.push(row('Played', cellText(r.played), 'played'));
  parts.push(row('Class', `<strong class="class-${r.class}">${r.class}</strong>`, 'class'));
  parts.push(row('Proofs', `<span class="verdict-${verdict === 'plain' ? 'plain' : 'bad'}">${verdict}</span>`, 'verdict'));
  parts.push(row('Winning chance', `${percent(r.chanceBefore)} before, ${percent(r.chanceAfter)} after `
    + `(${colour}'s; ${percent(r.loss)} given away)`, 'chance'));
  if (r.class !== 'best' && !(r.strong.move[0] === r.played[0] && r.strong.move[1] === r.played[1]) && r.strong.move[0] >= 0) {
    parts.push(row('Better', `${cellText(r.strong.move)} (Ostrel Strong's move, drawn on the board)`, 'better'));
  }
  const after = state.positions[shown];
  if (after) parts.push(row('Position now', positionText(after.strong, colour === 'black' ? 'white' : 'black'), 'position'));
  const playedValue = r.design.playedValue === null ? 'not a candidate' : String(r.design.playedValue);
  parts.push(row('Ostrel', `${cellText(r.design.move)}, value ${r.design.value} (played move: ${playedValue})`, 'design'));
  parts.push(row('Ostrel Strong', `${cellText(r.strong.move)}: ${positionText(r.strong, colour)}`, 'strong'));
  if (r.moverWin.length) {
    parts.push(row('Win by fours before', `${r.moverWin.map(cellText).join(' ')}${r.keepsWin ? ' (kept)' : ' (missed)'}`, 'mover-win'));
  }
  if (r.opponentWin.length) {
    const avoided = r.avoidedBy ? `; avoided by ${cellText(r.avoidedBy)}` : '; neither engine avoids it';
    parts.push(row('Opponent wins by fours', `${r.opponentWin.map(cellText).join(' ')}${avoided}`, 'opponent-win'));
  }
  parts.push('</dl>');
  if (state.game && state.game.rule) {
    parts.push('<p class="quiet" data-note="design-freestyle">Ostrel as designed judges as freestyle: '
      + 'its move and values ignore the rule; Ostrel Strong and the wins by fours follow it.</p>');
  }
  if (r.forbidden) {
    parts.push('<p class="quiet">Black\'s move was forbidden under renju: it lost the game, white wins.</p>');
  }
  if (r.opponentWin.length) {
    parts.push('<p class="quiet">The board shows the opponent\'s win by fours as a numbered line.</p>');
  }
  parts.push('<p class="quiet">Click the board to try a line from here; "Back to game" returns.</p>');
  return parts.join('');
}

// The move list: each move with its class's mark; the move shown chosen.
export function movesMarkup(state) {
  const { results, total, shown } = state;
  const parts = ['<ol class="review-moves" id="review-moves">'];
  for (let i = 0; i < total; i++) {
    const m = state.game.moves[i];
    const r = results[i];
    const cls = r ? r.class : 'pending';
    const mark = { blunder: '??', mistake: '?', inaccuracy: '?!' }[cls] || '';
    parts.push(`<li data-move="${i + 1}" data-class="${cls}"${i + 1 === shown ? ' aria-current="true"' : ''}>`
      + `<span class="side-${i % 2 === 0 ? 'black' : 'white'}">${cellName(m.x, m.y, state.game.size)}</span>`
      + `<span class="move-mark">${mark}</span></li>`);
  }
  parts.push('</ol>');
  return parts.join('');
}

const GRAPH_W = 400;
const GRAPH_H = 150;
const LEFT = 34;
const RIGHT = 6;
const TOP = 6;
const BOTTOM = 20;

// The winning-chance graph: black's chance after each move (0 to 100%; a
// proved result sits on an edge, so a won ending is a flat line), the
// inaccuracies, mistakes and blunders marked, the move shown shaded; a
// scale, move numbers and a legend. Each move has a column that the page
// turns into a jump.
export function graphMarkup(state) {
  const { results, total, shown } = state;
  const n = Math.max(total, 1);
  const plotW = GRAPH_W - LEFT - RIGHT;
  const plotH = GRAPH_H - TOP - BOTTOM;
  const step = plotW / n;
  const x = (move) => LEFT + move * step;
  const y = (chance) => TOP + (1 - chance) * plotH;
  const parts = [`<svg id="graph" viewBox="0 0 ${GRAPH_W} ${GRAPH_H}" role="img" `
    + `aria-label="Black's winning chance after each move, by Ostrel Strong; click a move to show it">`];
  for (const c of [0, 0.25, 0.5, 0.75, 1]) {
    parts.push(`<line class="${c === 0.5 ? 'axis' : 'grid'}" x1="${LEFT}" y1="${y(c)}" x2="${GRAPH_W - RIGHT}" y2="${y(c)}"/>`);
    parts.push(`<text class="tick" data-tick="${c * 100}" x="${LEFT - 3}" y="${y(c) + 3}" text-anchor="end">${c * 100}%</text>`);
  }
  const every = total > 60 ? 20 : total > 20 ? 10 : 5;
  for (let m = 0; m <= total; m += every) {
    parts.push(`<text class="tick" data-move-tick="${m}" x="${x(m).toFixed(1)}" y="${GRAPH_H - 6}" text-anchor="middle">${m}</text>`);
  }
  if (shown > 0) {
    parts.push(`<rect class="shown" x="${(x(shown) - step / 2).toFixed(2)}" y="${TOP}" width="${step.toFixed(2)}" height="${plotH}"/>`);
  }
  const points = [];
  for (let m = 0; m <= total; m++) {
    const c = blackChance(results, m);
    if (c !== null) points.push(`${x(m).toFixed(1)},${y(c).toFixed(1)}`);
  }
  if (points.length > 1) parts.push(`<polyline class="eval" points="${points.join(' ')}"/>`);
  results.forEach((r, i) => {
    if (!r || !MARKED.includes(r.class)) return;
    parts.push(`<circle class="mark ${r.class}" data-mark="${r.class}" data-move="${i + 1}" cx="${x(i + 1).toFixed(1)}" `
      + `cy="${y(blackChance(results, i + 1)).toFixed(1)}" r="4"><title>move ${i + 1}: ${r.class}</title></circle>`);
  });
  for (let i = 0; i < total; i++) {
    parts.push(`<rect class="hit" data-move="${i + 1}" x="${(x(i + 1) - step / 2).toFixed(2)}" y="0" width="${step.toFixed(2)}" `
      + `height="${GRAPH_H}"><title>move ${i + 1}</title></rect>`);
  }
  parts.push('</svg>');
  parts.push('<p class="graph-legend" id="graph-legend"><span class="key eval"></span> black\'s winning chance (up: black, down: white) '
    + MARKED.map((c) => `<span class="key mark ${c}"></span> ${c}`).join(' ') + '</p>');
  return parts.join('');
}
