// Ostrel Strong's view of the game for the page: its score as black's
// winning chance, the evaluation bar, its best line on the board and the
// analysis lines. Render-only, as the study panel; cells in players'
// notation, their data-cell attributes the engine's x,y.
import { BLACK, WHITE, cellName } from './game.js';

// The logistic's scale: a score s for black reads 1 / (1 + e^(-s / 200)).
// An even opening scores about 100 for black (the first move's worth),
// 62%; a clear advantage, about an open three the other side cannot
// answer with one of its own, about 250, 78%; 500 reads 92%.
export const CHANCE_SCALE = 200;

function colourWord(colour) {
  return colour === BLACK ? 'Black' : 'White';
}

// The winner's moves among plies `from` to `plies` - 1 of a line whose
// first ply is `toMove`'s.
function winnerMoves(winner, toMove, plies, from) {
  let count = 0;
  for (let i = from; i < plies; i++) if ((i % 2 === 0) === (winner === toMove)) count++;
  return count;
}

// A think's score (from `toMove`, the side to move at its root) as black's
// winning chance, with `played` plies of its line already on the board:
// {black (0 to 1), winner (BLACK, WHITE or 0), moves (the winner's moves
// to a proved win, null when the threat search proved it without
// counting), text}.
export function evaluationOf(think, toMove, played = 0) {
  const other = toMove === BLACK ? WHITE : BLACK;
  if (think.mate !== 0 || think.uncounted) {
    const winner = think.mate > 0 || think.uncounted ? toMove : other;
    const moves = think.uncounted ? null : winnerMoves(winner, toMove, Math.abs(think.mate), played);
    const text = moves === null ? `${colourWord(winner)} wins by threats` : `${colourWord(winner)} wins in ${moves}`;
    return { black: winner === BLACK ? 1 : 0, winner, moves, text };
  }
  const forBlack = toMove === BLACK ? think.score : -think.score;
  const black = 1 / (1 + Math.exp(-forBlack / CHANCE_SCALE));
  const percent = Math.round(black * 100);
  return { black, winner: 0, moves: null, text: `Black ${percent}% · White ${100 - percent}%` };
}

// A view: {source ('move': the think behind an engine move, its first ply
// that move; 'analysis': the analysis lines), moves (the game's moves up to
// the think's root), toMove, lines ([think] or null while asked), pending,
// error}. Whether it still speaks of the game on the board.
export function viewFits(view, game) {
  if (!view) return false;
  const needed = view.moves.length + (view.source === 'move' ? 1 : 0);
  if (game.moves.length < needed) return false;
  return view.moves.every((m, i) => game.moves[i].x === m.x && game.moves[i].y === m.y);
}

// The view's chosen line as numbered stones of the sides to come, when the
// board shows the position it starts from, the move already played left
// out.
export function bestLineStones(view, game, index = 0) {
  if (!view || !view.lines || !view.lines[index]) return [];
  const line = view.source === 'analysis' ? linesInOrder(view.lines)[index] : view.lines[index];
  const played = view.source === 'move' ? 1 : 0;
  if (game.moves.length !== view.moves.length + played) return [];
  const first = played ? (view.toMove === BLACK ? WHITE : BLACK) : view.toMove;
  return line.pv.slice(played).map(([x, y], i) => ({
    x, y, number: i + 1, colour: i % 2 === 0 ? first : 3 - first,
  }));
}

// How good a line is for the side to move: the shortest proved win
// first, the longest proved loss last, the scores between.
function lineRank(think) {
  if (think.uncounted) return 2e9;
  if (think.mate > 0) return 3e9 - think.mate;
  if (think.mate < 0) return -3e9 - think.mate;
  return think.score;
}

// The analysis lines, the best for the side to move first: a later think
// may prove what an earlier one only scored.
export function linesInOrder(lines) {
  return lines.slice().sort((a, b) => lineRank(b) - lineRank(a));
}

function speedText(think) {
  if (!think.ms) return `${think.nodes} nodes`;
  return `${think.nodes} nodes in ${think.ms} ms, ${Math.round(think.nodes / think.ms)} k nodes/s`;
}

function lineText(pv, size) {
  return pv.map(([x, y]) => cellName(x, y, size)).join(' ');
}

// The evaluation bar's state for a view that fits the board, or the empty
// bar.
export function renderEvaluationBar(element, view) {
  const think = view && view.lines && view.lines.length ? linesInOrder(view.lines)[0] : null;
  const fill = element.querySelector('.eval-black');
  const label = element.querySelector('.eval-text');
  if (!think) {
    fill.style.width = '50%';
    label.textContent = view && view.pending ? 'Ostrel Strong is evaluating…' : 'No evaluation yet';
    element.dataset.black = '';
    element.dataset.winner = '';
    element.removeAttribute('aria-valuenow');
    element.setAttribute('aria-valuetext', label.textContent);
    return;
  }
  const e = evaluationOf(think, view.toMove, view.source === 'move' ? 1 : 0);
  const percent = Math.round(e.black * 1000) / 10;
  fill.style.width = `${percent}%`;
  const at = view.moves.length + (view.source === 'move' ? 1 : 0);
  label.textContent = e.text;
  element.dataset.black = String(percent);
  element.dataset.winner = e.winner === BLACK ? 'black' : e.winner === WHITE ? 'white' : '';
  element.setAttribute('aria-valuenow', String(percent));
  element.setAttribute('aria-valuetext', `${e.text}, Ostrel Strong's view after move ${at}`);
  element.title = `Ostrel Strong's view after move ${at}`;
}

// The view in the study column: the evaluation, depth, speed and line of
// an engine move's think, or the analysis lines, each with its evaluation.
export function strongViewMarkup(view, size) {
  if (!view) return '';
  const toMove = view.toMove === BLACK ? 'black' : 'white';
  if (view.error) return `<p class="error">Ostrel Strong's analysis failed: ${view.error}</p>`;
  if (!view.lines) return '<p class="quiet busy">Ostrel Strong is analysing…</p>';
  if (view.source === 'move') {
    const think = view.lines[0];
    const e = evaluationOf(think, view.toMove, 1);
    return [
      `<p class="who">Move ${view.moves.length + 1}: Ostrel Strong (${toMove})</p><dl>`,
      `<dt>Evaluation</dt><dd data-field="strong-eval">${e.text}</dd>`,
      `<dt>Depth</dt><dd data-field="strong-depth">${think.depth}</dd>`,
      `<dt>Speed</dt><dd data-field="strong-speed">${speedText(think)}</dd>`,
      `<dt>Line</dt><dd data-field="strong-line">${lineText(think.pv, size)}</dd></dl>`,
    ].join('');
  }
  const rows = linesInOrder(view.lines).map((think, i) => {
    const e = evaluationOf(think, view.toMove, 0);
    const move = cellName(think.move[0], think.move[1], size);
    return `<tr data-cell="${think.move[0]},${think.move[1]}" aria-label="line ${i + 1}: ${move}, ${e.text}">`
      + `<td>${i + 1}</td><td class="line-move">${move}</td><td class="num line-eval">${e.text}</td>`
      + `<td class="num">${think.depth}</td><td class="pv">${lineText(think.pv, size)}</td></tr>`;
  });
  const work = view.lines.reduce((sum, t) => ({ nodes: sum.nodes + t.nodes, ms: sum.ms + t.ms }), { nodes: 0, ms: 0 });
  return [
    `<p class="who">Ostrel Strong's best moves, ${toMove} to move</p>`,
    '<table class="candidates strong-lines"><caption>The best first; each line a think with the lines found before it left out</caption>',
    '<thead><tr><th>#</th><th>move</th><th>evaluation</th><th>depth</th><th>line</th></tr></thead><tbody>',
    rows.join(''),
    `</tbody></table><p class="quiet" data-field="strong-speed">${speedText(work)}</p>`,
  ].join('');
}
