// The game review's views: the verdicts on the move shown, in both engines'
// terms, and the evaluation graph across the game. Render-only; the page
// runs the review and steps through it.
import { cellName } from './game.js';

const MATE = 30000;

function escapeHtml(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

function row(label, value, key) {
  return `<dt>${label}</dt><dd data-field="${key}">${value}</dd>`;
}

// A forbidden move lost the game at once: nothing else about it matters.
export function verdictOf(review) {
  if (review.forbidden) return 'forbidden';
  if (review.missed && review.blunder) return 'win missed, blunder';
  if (review.missed) return 'win missed';
  if (review.blunder) return 'blunder';
  return 'plain';
}

// Ostrel Strong's score from the mover's view, with a proved result in
// plies.
function strongText(strong) {
  if (strong.proved > 0) return `${strong.score}: proved win in ${strong.proved} plies`;
  if (strong.proved < 0) return `${strong.score}: proved loss in ${-strong.proved} plies`;
  return String(strong.score);
}

// Ostrel Strong's evaluation of the position before the move, from black's
// view, squashed into (-1, 1): proved results at the edges.
export function blackEvaluation(review) {
  const s = review.number % 2 === 1 ? review.strong.score : -review.strong.score;
  if (Math.abs(s) > MATE - 1000) return Math.sign(s);
  return s / (Math.abs(s) + 400);
}

// state: {game (its rule read here), results (reviews so far, in move
// order), total (moves in the game), shown (moves on the board, 0 to
// total), failed (text or null)}.
export function reviewMarkup(state) {
  const { results, total, shown } = state;
  const cellText = (pair) => cellName(pair[0], pair[1], state.game.size);
  const parts = [];
  const done = results.length === total;
  parts.push(`<p class="review-progress" data-done="${done}">${done
    ? `All ${total} moves reviewed.`
    : state.failed ? `The review stopped: ${escapeHtml(state.failed)}` : `Reviewing move ${results.length + 1} of ${total}…`}</p>`);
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
  parts.push(row('Verdict', `<strong class="verdict-${verdict === 'plain' ? 'plain' : 'bad'}">${verdict}</strong>`, 'verdict'));
  const playedValue = r.design.playedValue === null ? 'not a candidate' : String(r.design.playedValue);
  parts.push(row('Ostrel', `${cellText(r.design.move)}, value ${r.design.value} (played move: ${playedValue})`, 'design'));
  parts.push(row('Ostrel Strong', `${cellText(r.strong.move)}, ${strongText(r.strong)}, depth ${r.strong.depth}`, 'strong'));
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
  return parts.join('');
}

const GRAPH_W = 400;
const GRAPH_H = 120;

// The evaluation graph: one point per reviewed move (black's view, up is
// good for black), missed wins and blunders marked, the move shown
// underlined. Each move has a column that the page turns into a jump.
export function graphMarkup(state) {
  const { results, total, shown } = state;
  const n = Math.max(total, 1);
  const step = GRAPH_W / n;
  const x = (i) => (i + 0.5) * step;
  const y = (v) => GRAPH_H / 2 - v * (GRAPH_H / 2 - 6);
  const parts = [`<svg id="graph" viewBox="0 0 ${GRAPH_W} ${GRAPH_H}" role="img" `
    + `aria-label="Ostrel Strong's evaluation per move, black's view; click a move to show it">`];
  parts.push(`<line class="axis" x1="0" y1="${GRAPH_H / 2}" x2="${GRAPH_W}" y2="${GRAPH_H / 2}"/>`);
  if (shown > 0) {
    parts.push(`<rect class="shown" x="${(shown - 1) * step}" y="0" width="${step}" height="${GRAPH_H}"/>`);
  }
  const points = results.map((r, i) => `${x(i).toFixed(1)},${y(blackEvaluation(r)).toFixed(1)}`);
  if (points.length > 1) parts.push(`<polyline class="eval" points="${points.join(' ')}"/>`);
  results.forEach((r, i) => {
    const verdict = verdictOf(r);
    if (verdict === 'plain') return;
    const kind = r.forbidden ? 'forbidden' : r.missed ? 'missed' : 'blunder';
    parts.push(`<circle class="mark ${kind}" data-mark="${kind}" data-move="${i + 1}" cx="${x(i).toFixed(1)}" `
      + `cy="${y(blackEvaluation(r)).toFixed(1)}" r="5"><title>move ${i + 1}: ${verdict}</title></circle>`);
  });
  for (let i = 0; i < total; i++) {
    parts.push(`<rect class="hit" data-move="${i + 1}" x="${(i * step).toFixed(2)}" y="0" width="${step.toFixed(2)}" `
      + `height="${GRAPH_H}"><title>move ${i + 1}</title></rect>`);
  }
  parts.push('</svg>');
  return parts.join('');
}
