// The page's wiring: the game on the board and the person's actions, joined
// to the engine session, the board, the study panel, the records view, the
// status line and the address.
import {
  BLACK, WHITE, MIN_SIZE, MAX_SIZE, FREESTYLE, RENJU, RULES, newGame, withMove, withoutLast, withFoul, outcome,
  isEmptyCell, colourOfMove, sideToMove, undoCount, ruleNamed, ruleName, cellName,
} from './game.js';
import { formatHash, parseHash, THINK_TIMES, DEFAULT_THINK_MS } from './records.js';
import { createEngine } from './engine.js';
import { createSession } from './session.js';
import { createBoardView } from './board.js';
import { createPanel } from './panel.js';
import { createRecordsView } from './recordsView.js';
import { statusOf } from './status.js';
import { reviewMarkup, graphMarkup, movesMarkup } from './review.js';
import {
  viewFits, bestLineStones, renderEvaluationBar, strongViewMarkup,
} from './strongView.js';

// Ostrel Strong's think time per reviewed position, and the first pass's:
// every position is thought over at the first pass's time, then the
// positions around each move that pass flags are thought over again at
// the full time.
const REVIEW_BUDGET_MS = 300;
const REVIEW_FIRST_MS = 100;
// The review's positions are thought over by this many engines at once.
const REVIEW_WORKERS = Math.max(1, Math.min(4, navigator.hardwareConcurrency || 2));
const MATE_BOUND = 29000;
// Ostrel Strong's analysis: this many lines, each a think of the game's
// think time.
const STRONG_LINES = 3;

const $ = (id) => document.getElementById(id);

const state = {
  game: newGame(15),
  person: 'black',
  // Who answers, 'design' (Ostrel as designed) or 'strong', and Ostrel
  // Strong's think time a move.
  opponent: 'design',
  thinkMs: DEFAULT_THINK_MS,
  // A shared position opened from a link: the engine waits for the
  // person's move (or Play on) before it moves.
  held: false,
  // Whether the person has moved in this game: a game that came whole
  // from a record or a link is announced by colour, not as theirs.
  personPlayed: false,
  // Why the address could not be opened, shown in the status line until
  // the person acts.
  linkError: null,
  // The address last written, or taken as it was given: the page writes
  // it again only when the game or its settings change.
  link: null,
  generation: 0,     // bumped whenever the game is replaced; stale replies are dropped
  thinking: false,
  failed: null,
  decisions: new Map(),  // index of an engine move -> its decision
  positionDecision: null,
  hover: null,
  turnStarted: performance.now(),
  log: null,
  // The game review: null, or {game, results, total, shown, failed,
  // generation}; while it is open the board shows the game up to `shown`.
  review: null,
  // Under renju, with black to move: black's forbidden cells [{x, y}], as
  // the engine finds them; `judging` while it is asked.
  forbidden: [],
  judging: false,
  // Why the person's last click played nothing, for the status line.
  refused: null,
  // Ostrel Strong's view (see strongView.js): the think behind its last
  // move, or its analysis lines; null when there is none.
  strongView: null,
};
window.ostrelPage = state;

const engine = createEngine('worker.js');
const session = createSession(engine);
state.log = session.log;
const board = createBoardView($('board'), (cell) => personPlays(cell), (text) => {
  $('cursor-cell').textContent = text;
});
const panel = createPanel($('panel-body'), (cell) => {
  state.hover = cell;
  renderBoard();
});
createRecordsView(document, () => state.game, (game) => {
  state.linkError = null;
  setGame(game, state.person);
});
// Black's forbidden cells by position ("size:x,y;x,y;..."), each a promise
// of [{x, y}]: every position is asked of the engine once.
let forbiddenCache = new Map();

function personColour() {
  return state.person === 'black' ? BLACK : WHITE;
}

function engineColour() {
  return state.person === 'black' ? WHITE : BLACK;
}

function colourName(colour) {
  return colour === BLACK ? 'black' : 'white';
}

function linkSettings() {
  return { you: state.person, opponent: state.opponent, thinkMs: state.thinkMs };
}

// ---------------------------------------------------------------------------
// Drawing

function shownDecision() {
  if (state.positionDecision) return state.positionDecision;
  let best = null;
  for (const [index, decision] of state.decisions) {
    if (index < state.game.moves.length && (!best || index > best.moveIndex)) best = decision;
  }
  return best;
}

// The expected line as ghost stones, while the board still shows the
// position it was found for.
function lineStones(decision) {
  if (!decision || !decision.analysis || !$('show-line').checked) return [];
  const a = decision.analysis;
  const played = decision.kind === 'position' ? 0 : 1;
  if (state.game.moves.length !== decision.moveIndex + played) return [];
  const toMove = decision.colour;
  return a.line
    .map((c, i) => ({ x: c[0], y: c[1], number: i + 1, colour: i % 2 === 0 ? toMove : 3 - toMove }))
    .filter((s) => isEmptyCell(state.game, s.x, s.y));
}

// The review's move shown: the opponent's win by fours after it, as a
// numbered line of the side now to move.
function reviewLine() {
  const { review } = state;
  const r = review.shown > 0 ? review.results[review.shown - 1] : null;
  if (!r || !r.opponentWin.length || !$('show-line').checked) return [];
  const toMove = review.shown % 2 === 1 ? WHITE : BLACK;
  return r.opponentWin.map((c, i) => ({ x: c[0], y: c[1], number: i + 1, colour: i % 2 === 0 ? toMove : 3 - toMove }));
}

// The review's better move for the move shown: Ostrel Strong's, where the
// move played gave chance away.
function betterMove() {
  const { review } = state;
  const r = review.shown > 0 ? review.results[review.shown - 1] : null;
  if (!r || review.variation || r.class === 'best' || r.strong.move[0] < 0) return null;
  const [x, y] = r.strong.move;
  if (x === r.played[0] && y === r.played[1]) return null;
  return { x, y, colour: colourOfMove(review.shown - 1) };
}

function renderReviewBoard() {
  const { review } = state;
  const moves = variationMoves(review);
  const game = { size: review.game.size, moves };
  board.render({
    size: game.size,
    stones: moves.map((m, i) => ({ x: m.x, y: m.y, colour: colourOfMove(i), number: i + 1 })),
    last: moves.length ? moves[moves.length - 1] : null,
    five: outcome({ ...game, rule: review.game.rule }).five,
    heat: null,
    line: review.variation ? [] : reviewLine(),
    better: betterMove(),
    mark: state.hover,
    showNumbers: $('numbers').checked,
  });
}

function renderBoard() {
  if (state.review) {
    renderReviewBoard();
    return;
  }
  const { game } = state;
  const result = outcome(game);
  const decision = shownDecision();
  const heatOn = $('heat').checked && decision && decision.analysis && decision.analysis.hasMove;
  $('heat-note').textContent = !$('heat').checked ? ''
    : heatOn ? `Heat map: ${decision.colourName}'s point scores in the position of the decision shown, `
      + 'red the highest (hover a cell for its number).'
      : 'Heat map: no analysed decision to show yet.';
  board.render({
    size: game.size,
    stones: game.moves.map((m, i) => ({ x: m.x, y: m.y, colour: colourOfMove(i), number: i + 1 })),
    last: game.moves.length ? game.moves[game.moves.length - 1] : null,
    five: result.five,
    heat: heatOn ? decision.analysis.pointScore : null,
    line: shownBestLine() || lineStones(decision),
    forbidden: state.forbidden,
    mark: state.hover,
    showNumbers: $('numbers').checked,
  });
}

function render() {
  const status = statusOf({ ...state, loadError: engine.loadError });
  $('status').textContent = status.text;
  document.body.dataset.state = status.kind;
  const decision = shownDecision();
  document.body.dataset.analysis = (decision && (decision.kind === 'search' || decision.kind === 'position')
    && !decision.analysis && !decision.error) || (state.strongView && state.strongView.pending)
    ? 'pending' : 'idle';
  $('undo').disabled = Boolean(state.review) || state.thinking || undoCount(state.game, personColour()) === 0;
  $('play-on').hidden = status.kind !== 'held';
  $('analyse').disabled = Boolean(state.review) || state.thinking || outcome(state.game).over || Boolean(engine.loadError);
  $('size').value = String(state.game.size);
  $('colour').value = state.person;
  $('opponent').value = state.opponent;
  $('think').value = String(state.thinkMs);
  $('think').disabled = state.opponent !== 'strong';
  $('rule').value = ruleName(state.game.rule);
  $('rule').disabled = state.opponent !== 'strong';
  $('rule').title = $('rule').disabled
    ? 'Ostrel as designed plays freestyle only; choose Ostrel Strong to play another rule' : '';
  panel.render(decision, state.game.size);
  renderStrongView();
  renderReview();
  renderBoard();
  const link = formatHash(state.game, linkSettings());
  if (link !== state.link) {
    history.replaceState(null, '', link);
    state.link = link;
  }
}

function renderReview() {
  const { review } = state;
  const hasMoves = state.game.moves.length > 0;
  $('review-start').disabled = state.thinking || !hasMoves || Boolean(engine.loadError) || Boolean(review);
  $('review-steps').hidden = !review;
  document.body.dataset.review = !review ? 'off'
    : review.done || review.failed ? 'done' : 'running';
  if (!review) {
    $('review-graph').innerHTML = '';
    $('review-body').innerHTML = '';
    $('review-moves-box').innerHTML = '';
    $('variation-back').hidden = true;
    $('variation-note').textContent = '';
    return;
  }
  $('review-at').textContent = `Move ${review.shown} of ${review.total}`;
  $('review-first').disabled = $('review-prev').disabled = review.shown === 0;
  $('review-next').disabled = $('review-last').disabled = review.shown === review.total;
  $('review-graph').innerHTML = graphMarkup(review);
  $('review-moves-box').innerHTML = movesMarkup(review);
  $('review-body').innerHTML = reviewMarkup(review);
  $('variation-back').hidden = !review.variation;
  $('variation-note').textContent = review.refused
    || (review.variation ? `A variation from move ${review.shown}: ${review.variation.moves.length} moves tried.` : '');
}

// ---------------------------------------------------------------------------
// The game review: each position thought over once by a pool of engines,
// each move classed once both its positions are in; then the positions
// around the moves the first pass flags are thought over at the full time
// and those moves classed again.

// The review's progress drawn a few times a second, not at every answer:
// drawing the whole page takes the main thread's time from the engines.
let renderTimer = null;
function renderSoon() {
  if (renderTimer !== null) return;
  renderTimer = setTimeout(() => {
    renderTimer = null;
    render();
  }, 200);
}

function stopReviewPool(review) {
  if (!review || !review.pool) return;
  for (const helper of review.pool) helper.close();
  review.pool = null;
}

// Thinks over the positions `counts` (moves played) at `budgetMs` with
// every engine of the pool, classing each move as soon as both its
// positions are in. Resolves to false when the review was stopped.
async function reviewPositions(review, counts, budgetMs, onPosition) {
  const { game } = review;
  const queue = [...counts];
  const fresh = new Set(counts);
  const judge = async (helper, index) => {
    const before = review.positions[index];
    const after = review.positions[index + 1];
    const reply = await helper.judgeMove(game.size, game.moves, index, game.rule, before, after);
    if (state.review !== review) return;
    review.results[index] = { ...reply.judged, strong: before.strong, design: before.design };
  };
  const work = async (helper) => {
    while (queue.length && state.review === review) {
      const count = queue.shift();
      const reply = await helper.reviewPosition(game.size, game.moves, count, budgetMs, game.rule);
      if (state.review !== review) return;
      review.positions[count] = reply.position;
      fresh.delete(count);
      // A move is classed once both its positions are in and neither is
      // still to be thought over in this pass.
      for (const index of [count - 1, count]) {
        if (index < 0 || index >= review.total) continue;
        if (review.positions[index] && review.positions[index + 1] && !fresh.has(index) && !fresh.has(index + 1)) {
          await judge(helper, index);
        }
      }
      onPosition();
      renderSoon();
    }
  };
  await Promise.all(review.pool.map(work));
  return state.review === review;
}

// The moves the first pass flags: any that gave chance away or that a
// proof speaks of; positions with a proved score need no deeper look.
function flaggedPositions(review) {
  const counts = new Set();
  review.results.forEach((r, i) => {
    if (r.class === 'best' && verdictOfMove(r) === 'plain') return;
    for (const count of [i, i + 1]) {
      const p = review.positions[count];
      if (!p.over && Math.abs(p.strong.score) <= MATE_BOUND) counts.add(count);
    }
  });
  return [...counts].sort((a, b) => a - b);
}

function verdictOfMove(r) {
  return r.forbidden || r.missed || r.blunder ? 'marked' : 'plain';
}

async function startReview() {
  if (state.thinking || state.review || state.game.moves.length === 0) return;
  const game = state.game;
  const review = {
    game, results: [], positions: [], total: game.moves.length, shown: game.moves.length, failed: null,
    done: false, checking: null, variation: null, refused: null, started: performance.now(), pool: [],
  };
  for (let i = 0; i < REVIEW_WORKERS; i++) review.pool.push(createEngine('worker.js'));
  state.review = review;
  state.hover = null;
  render();
  // On a phone the review's steps stay at the foot of the screen: the
  // board comes into view above them.
  if (window.matchMedia('(max-width: 760px)').matches) $('board').scrollIntoView({ block: 'start' });
  try {
    const all = Array.from({ length: review.total + 1 }, (_, i) => i);
    if (!(await reviewPositions(review, all, REVIEW_FIRST_MS, () => {}))) return;
    const flagged = flaggedPositions(review);
    review.checking = { done: 0, total: flagged.length };
    render();
    if (!(await reviewPositions(review, flagged, REVIEW_BUDGET_MS, () => { review.checking.done++; }))) return;
  } catch (e) {
    if (state.review !== review) return;
    review.failed = e.message;
    stopReviewPool(review);
    render();
    return;
  }
  review.done = true;
  review.checking = null;
  state.lastReviewMs = performance.now() - review.started;
  stopReviewPool(review);
  render();
}

// A move of the variation tried from the review's position shown: either
// side's, in turn, until a five. Under renju black's forbidden cells are
// refused, as in play, and the note says so.
async function variationPlays(cell) {
  const { review } = state;
  const game = reviewBoardGame(review);
  const { moves } = game;
  if (outcome(game).over || !isEmptyCell(game, cell.x, cell.y)) return;
  if (game.rule === RENJU && sideToMove(game) === BLACK) {
    let forbidden;
    try {
      forbidden = await forbiddenAfter(game, moves.length);
    } catch (e) {
      if (state.review !== review) return;
      review.refused = `The engine failed: ${e.message}`;
      render();
      return;
    }
    // Another click or step may have moved the review on meanwhile.
    if (state.review !== review || variationMoves(review).length !== moves.length) return;
    if (forbidden.some((c) => c.x === cell.x && c.y === cell.y)) {
      review.refused = `${cellName(cell.x, cell.y, game.size)} is forbidden for black under renju: play another cell.`;
      render();
      return;
    }
  }
  review.refused = null;
  if (!review.variation) review.variation = { moves: [] };
  review.variation.moves.push({ x: cell.x, y: cell.y, time: 0 });
  render();
}

// The moves on the board in a review: the game's up to the move shown,
// then the variation's.
function variationMoves(review) {
  return review.game.moves.slice(0, review.shown).concat(review.variation ? review.variation.moves : []);
}

// The game on the board in a review. A foul is the game's own move: a
// variation's moves are others, and have none.
function reviewBoardGame(review) {
  const game = { ...review.game, moves: variationMoves(review) };
  if (review.variation) delete game.foul;
  return game;
}

function variationBack() {
  if (!state.review) return;
  state.review.variation = null;
  state.review.refused = null;
  render();
}

function showReviewMove(shown) {
  const { review } = state;
  if (!review) return;
  review.shown = Math.max(0, Math.min(review.total, shown));
  review.variation = null;
  review.refused = null;
  render();
}

function closeReview() {
  stopReviewPool(state.review);
  state.review = null;
  render();
}

// ---------------------------------------------------------------------------
// The engine's moves

async function engineMoves() {
  const generation = state.generation;
  const moveIndex = state.game.moves.length;
  state.thinking = true;
  render();
  let reply;
  try {
    reply = await session.move(state.game, engineColour());
  } catch (e) {
    if (generation !== state.generation) return;
    state.thinking = false;
    state.failed = e.badReply !== undefined ? e.message : `The engine failed: ${e.message}`;
    render();
    return;
  }
  if (generation !== state.generation) return;
  state.thinking = false;
  const { command, move } = reply;
  state.game = withMove(state.game, move.x, move.y, Math.round(reply.ms));
  state.turnStarted = performance.now();
  const decision = {
    kind: command === 'BEGIN' ? 'begin' : reply.strong ? 'strong' : 'search',
    command,
    moveIndex,
    moveNumber: moveIndex + 1,
    colour: engineColour(),
    colourName: colourName(engineColour()),
    strong: reply.strong,
    move,
    replyMs: reply.ms,
    analysis: null,
    error: null,
  };
  state.decisions.set(moveIndex, decision);
  if (reply.strong && command !== 'BEGIN') askLastThink(generation, moveIndex, decision.colour);
  proceed();
  // The analysis retraces Ostrel as designed; Ostrel Strong's move has none.
  if (decision.kind === 'search') analyse(decision, generation);
}

// Runs the analysis of a decision's position with its command's settings
// and shows it when it comes back.
async function analyse(decision, generation) {
  try {
    const reply = await session.analyse(state.game, decision.moveIndex, decision.command);
    if (state.game.rule === RENJU) reply.analysis = await leaveOutForbidden(reply.analysis, state.game, decision);
    decision.analysis = reply.analysis;
    decision.analysisMs = reply.ms;
  } catch (e) {
    decision.error = e.message;
  }
  if (generation === state.generation) render();
}

function engineToMove() {
  return !outcome(state.game).over && sideToMove(state.game) === engineColour();
}

// ---------------------------------------------------------------------------
// Ostrel Strong's view: the evaluation bar, its line on the board, its
// think behind each of its moves and its analysis lines.

function shownStrongView() {
  return viewFits(state.strongView, state.game) ? state.strongView : null;
}

// The best line's stones when "Show best line" is on and the board shows
// the position it starts from; null otherwise.
function shownBestLine() {
  if (!$('best-line').checked) return null;
  const stones = bestLineStones(shownStrongView(), state.game);
  return stones.length ? stones : null;
}

function renderStrongView() {
  const view = shownStrongView();
  const bar = $('eval-bar');
  bar.hidden = Boolean(state.review) || (state.opponent !== 'strong' && !view);
  renderEvaluationBar(bar, view);
  $('strong-view').hidden = !view;
  $('strong-body').innerHTML = strongViewMarkup(view, state.game.size);
  $('analyse').title = state.opponent === 'strong'
    ? `Ostrel Strong's best ${STRONG_LINES} moves for the side to move, each thinking the game's think time; `
      + 'and Ostrel as designed\'s analysis with BOARD\'s settings'
    : 'Analyse the position on the board for the side to move, with BOARD\'s settings';
}

// The think behind Ostrel Strong's move number `moveIndex` + 1.
async function askLastThink(generation, moveIndex, colour) {
  const view = {
    source: 'move', moves: state.game.moves.slice(0, moveIndex), toMove: colour, lines: null, pending: true, error: null,
  };
  state.strongView = view;
  try {
    const reply = await engine.lastThink();
    view.lines = [reply.think];
  } catch (e) {
    if (e.stopped) return;
    view.error = e.message;
  }
  view.pending = false;
  if (generation === state.generation && state.strongView === view) render();
}

// Ostrel Strong's best moves in the position on the board, under the
// game's rule.
async function askStrongLines(generation) {
  const { game } = state;
  const view = {
    source: 'analysis', moves: game.moves.slice(), toMove: sideToMove(game), lines: null, pending: true, error: null,
  };
  state.strongView = view;
  try {
    const reply = await engine.strongLines(game.size, game.moves, game.rule, state.thinkMs, STRONG_LINES);
    view.lines = reply.best;
  } catch (e) {
    if (e.stopped) return;
    view.error = e.message;
  }
  view.pending = false;
  if (generation === state.generation && state.strongView === view) render();
}

// Under renju Ostrel as designed, which knows no forbidden moves, may
// advise one: its analysis `a` of the position before move
// `decision.moveIndex` of `game` is given back without black's forbidden
// cells. Candidates and heat on them are left out (its move becomes the
// best candidate left), and its line stops before black's first forbidden
// move.
async function leaveOutForbidden(a, game, decision) {
  if (!a.hasMove) return a;
  const root = game.moves.slice(0, decision.moveIndex);
  const at = (cells, c) => cells.some((f) => f.x === c[0] && f.y === c[1]);
  const rootForbidden = decision.colour === BLACK ? await forbiddenAfter({ ...game, moves: root }, root.length) : [];
  let lineLength = a.line.length;
  for (let i = 0; i < a.line.length; i++) {
    if (colourOfMove(root.length + i) !== BLACK) continue;
    const prefix = [...root, ...a.line.slice(0, i).map(([x, y]) => ({ x, y }))];
    if (at(await forbiddenAfter({ ...game, moves: prefix }, prefix.length), a.line[i])) {
      lineLength = i;
      break;
    }
  }
  const candidates = a.candidates.filter((c) => !at(rootForbidden, c.cell));
  const moved = at(rootForbidden, a.move) && candidates.length > 0;
  const best = moved ? candidates.reduce((b, c) => (c.value > b.value ? c : b)) : null;
  return {
    ...a,
    candidates,
    move: moved ? best.cell : a.move,
    score: moved ? best.value : a.score,
    reason: moved || a.reasonCells.some((c) => at(rootForbidden, c)) ? 'none' : a.reason,
    reasonCells: moved ? [] : a.reasonCells,
    line: moved ? [best.cell] : a.line.slice(0, lineLength),
    lineEndsForced: moved || lineLength < a.line.length ? 0 : a.lineEndsForced,
    pointScore: a.pointScore.map((column, x) => column.map((v, y) => (at(rootForbidden, [x, y]) ? 0 : v))),
    forbiddenLeftOut: rootForbidden.length > 0 || lineLength < a.line.length,
  };
}

// ---------------------------------------------------------------------------
// Renju's forbidden moves: the engine finds them, the page never does.

// Black's forbidden cells after the first `count` moves of `game`.
function forbiddenAfter(game, count) {
  const moves = game.moves.slice(0, count);
  const key = `${game.size}:${moves.map((m) => `${m.x},${m.y}`).join(';')}`;
  if (!forbiddenCache.has(key)) {
    const cells = engine.forbidden(game.size, moves).then((reply) => reply.cells.map(([x, y]) => ({ x, y })));
    cells.catch(() => forbiddenCache.delete(key));
    forbiddenCache.set(key, cells);
  }
  return forbiddenCache.get(key);
}

// The game as renju judges it: ended by black's first move on a forbidden
// cell (white wins), else as it was; and black's forbidden cells now when
// black is to move.
async function judgeRenju(game) {
  for (let i = 0; i < game.moves.length; i += 2) {
    const cells = await forbiddenAfter(game, i);
    const m = game.moves[i];
    if (cells.some((c) => c.x === m.x && c.y === m.y)) return { game: withFoul(game, i), forbidden: [] };
  }
  const blackToMove = !outcome(game).over && sideToMove(game) === BLACK;
  return { game, forbidden: blackToMove ? await forbiddenAfter(game, game.moves.length) : [] };
}

// After any change to the game on the board: under renju the engine judges
// black's moves first; then the engine moves when it is its turn.
async function proceed() {
  const game = state.game;
  state.forbidden = [];
  if (game.rule === RENJU) {
    state.judging = true;
    render();
    let judged;
    try {
      judged = await judgeRenju(game);
    } catch (e) {
      if (state.game !== game) return;
      state.judging = false;
      state.failed = `The engine failed: ${e.message}`;
      render();
      return;
    }
    if (state.game !== game) return;
    state.judging = false;
    state.game = judged.game;
    state.forbidden = judged.forbidden;
  }
  if (engineToMove() && !state.held) engineMoves();
  else render();
}

// ---------------------------------------------------------------------------
// The person's actions

function personPlays(cell) {
  const { game } = state;
  if (state.review) {
    variationPlays(cell);
    return;
  }
  if ( state.thinking || state.judging || state.failed || engine.loadError || outcome(game).over) return;
  if (sideToMove(game) !== personColour() || !isEmptyCell(game, cell.x, cell.y)) return;
  // A forbidden cell is refused, not played and lost, as renju boards do.
  if (state.forbidden.some((c) => c.x === cell.x && c.y === cell.y)) {
    state.refused = `${cellName(cell.x, cell.y, game.size)} is forbidden for black under renju: play another cell.`;
    render();
    return;
  }
  state.refused = null;
  state.linkError = null;
  state.held = false;
  state.personPlayed = true;
  state.game = withMove(game, cell.x, cell.y, Math.round(performance.now() - state.turnStarted));
  state.positionDecision = null;
  proceed();
}

// Puts a new game on the board (empty, imported or from a link); the engine
// moves at once when it is its turn, unless `held` (a shared position):
// then it waits for the person. Whatever the engine was doing for the
// game before is stopped at once.
function setGame(game, person, held = false) {
  state.generation++;
  stopReviewPool(state.review);
  state.review = null;
  state.game = game;
  state.person = person;
  state.held = held;
  state.personPlayed = false;
  if (engine.busy) {
    engine.restart();
    session.restarted();
  }
  session.newGame(game);
  state.thinking = false;
  state.failed = null;
  state.decisions = new Map();
  state.positionDecision = null;
  state.strongView = null;
  state.hover = null;
  state.refused = null;
  state.judging = false;
  forbiddenCache = new Map();
  state.turnStarted = performance.now();
  proceed();
}

function undo() {
  const count = undoCount(state.game, personColour());
  if (state.review || state.thinking || state.judging || count === 0) return;
  state.game = withoutLast(state.game, count);
  session.forget();
  state.failed = null;
  state.positionDecision = null;
  for (const index of [...state.decisions.keys()]) {
    if (index >= state.game.moves.length) state.decisions.delete(index);
  }
  state.refused = null;
  state.linkError = null;
  state.held = false;
  state.turnStarted = performance.now();
  proceed();
}

// The shared position's engine move, asked for by the person.
function playOn() {
  if (!state.held) return;
  state.held = false;
  state.linkError = null;
  proceed();
}

async function analysePosition() {
  if (state.review || state.thinking || outcome(state.game).over) return;
  const generation = state.generation;
  const colour = sideToMove(state.game);
  const decision = {
    kind: 'position',
    command: 'BOARD',
    moveIndex: state.game.moves.length,
    colour,
    colourName: colourName(colour),
    analysis: null,
    error: null,
  };
  state.positionDecision = decision;
  if (state.opponent === 'strong') askStrongLines(generation);
  render();
  await analyse(decision, generation);
}

// Opens the game in the address, as it stands, with its opponent and
// think time; on a shared position the engine waits for the person. The address is left as it
// was given. A malformed one is named in the status line, and the game on
// the board stays, the address too, to be mended, until the game changes.
// Returns whether a game was opened; `starting` when the page has drawn
// nothing yet.
function openAddress(starting = false) {
  const parsed = parseHash(location.hash);
  if (parsed.empty) return false;
  if (parsed.error) {
    state.linkError = `The link could not be opened: ${parsed.error}. The game on the board is kept.`;
    state.link = formatHash(state.game, linkSettings());
    if (!starting) render();
    return false;
  }
  state.linkError = null;
  state.opponent = parsed.opponent;
  state.thinkMs = parsed.thinkMs;
  chooseOpponent();
  state.link = formatHash(parsed.game, { you: parsed.you, opponent: parsed.opponent, thinkMs: parsed.thinkMs });
  // An empty board has no position to keep: the engine opens it as in
  // any new game.
  setGame(parsed.game, parsed.you, parsed.game.moves.length > 0);
  return true;
}

// ---------------------------------------------------------------------------
// Wiring

function fillSizes() {
  const select = $('size');
  for (let n = MIN_SIZE; n <= MAX_SIZE; n++) {
    const option = document.createElement('option');
    option.value = String(n);
    option.textContent = `${n}×${n}`;
    select.append(option);
  }
}

function fillRules() {
  for (const { name, label } of RULES) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = label;
    $('rule').append(option);
  }
}

function fillThinkTimes() {
  for (const ms of THINK_TIMES) {
    const option = document.createElement('option');
    option.value = String(ms);
    option.textContent = `${ms / 1000} s`;
    $('think').append(option);
  }
}

// The opponent and its think time count from the next engine move on.
function chooseOpponent() {
  session.setOpponent({ strong: state.opponent === 'strong', turnMs: state.thinkMs });
}

// A new game with the size, side and rule chosen; the rule is freestyle
// unless Ostrel Strong plays.
function startNew() {
  const rule = state.opponent === 'strong' ? ruleNamed($('rule').value) : FREESTYLE;
  state.linkError = null;
  setGame(newGame(Number($('size').value), rule), $('colour').value);
}

// A game with moves and no result yet: one that a change would throw away.
function midGame() {
  return state.game.moves.length > 0 && !outcome(state.game).over;
}

// Asks the question in the page's dialog; resolves to true for Yes. Esc
// or No answers no. The dialog takes the keyboard's focus, on No.
function ask(question) {
  const dialog = $('confirm');
  $('confirm-text').textContent = question;
  dialog.returnValue = '';
  // The dialog's close event comes a task after the answer: until it has
  // been acted on, the page says it is still asking.
  document.body.dataset.asking = 'yes';
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => {
      delete document.body.dataset.asking;
      resolve(dialog.returnValue === 'yes');
    }, { once: true });
    dialog.showModal();
    $('confirm-no').focus();
  });
}

// A change that can only start a new game: asked first in the middle of
// one. No puts the controls back as the game has them.
async function changeStartingNew(question) {
  if (midGame() && !(await ask(`${question} The game on the board will be lost.`))) {
    render();
    return;
  }
  startNew();
}

function describeRule(name) {
  return $('rule').querySelector(`option[value="${name}"]`).textContent.toLowerCase();
}

function wire() {
  // A new size, side or rule can only start a new game, so choosing one
  // does.
  $('new').addEventListener('click', startNew);
  $('size').addEventListener('change', () => {
    const n = $('size').value;
    changeStartingNew(`Start a new game on ${n}×${n}?`);
  });
  $('colour').addEventListener('change', () => changeStartingNew(`Start a new game as ${$('colour').value}?`));
  $('rule').addEventListener('change', () => changeStartingNew(`Start a new game under ${describeRule($('rule').value)}?`));
  $('undo').addEventListener('click', undo);
  $('play-on').addEventListener('click', playOn);
  // Ostrel as designed plays freestyle only: choosing it under another
  // rule starts a freestyle game; any other choice keeps the game.
  $('opponent').addEventListener('change', async () => {
    const opponent = $('opponent').value;
    if (opponent === 'design' && state.game.rule !== FREESTYLE) {
      if (midGame() && !(await ask('Ostrel plays freestyle only: start a new freestyle game with it? '
        + 'The game on the board will be lost.'))) {
        render();
        return;
      }
      state.opponent = opponent;
      chooseOpponent();
      startNew();
      return;
    }
    state.opponent = opponent;
    chooseOpponent();
    render();
  });
  $('think').addEventListener('change', () => {
    state.thinkMs = Number($('think').value);
    chooseOpponent();
    render();
  });
  $('analyse').addEventListener('click', analysePosition);
  for (const id of ['numbers', 'heat', 'show-line', 'best-line']) $(id).addEventListener('change', renderBoard);
  $('review-start').addEventListener('click', startReview);
  $('review-close').addEventListener('click', closeReview);
  $('review-first').addEventListener('click', () => showReviewMove(0));
  $('review-prev').addEventListener('click', () => showReviewMove(state.review.shown - 1));
  $('review-next').addEventListener('click', () => showReviewMove(state.review.shown + 1));
  $('review-last').addEventListener('click', () => showReviewMove(state.review.total));
  $('variation-back').addEventListener('click', variationBack);
  $('review-moves-box').addEventListener('click', (event) => {
    const target = event.target.closest('[data-move]');
    if (target) showReviewMove(Number(target.dataset.move));
  });
  $('review-graph').addEventListener('click', (event) => {
    const target = event.target.closest('[data-move]');
    if (target) showReviewMove(Number(target.dataset.move));
  });
  // The arrow keys step through the review, except where they already
  // mean something: the board's cursor, the panel's rows, form fields.
  document.addEventListener('keydown', (event) => {
    if (!state.review || event.altKey || event.ctrlKey || event.metaKey) return;
    const target = event.target;
    if (target.closest && target.closest('#board, #panel-body, input, select, textarea')) return;
    const steps = { ArrowLeft: -1, ArrowRight: 1 };
    if (event.key in steps) showReviewMove(state.review.shown + steps[event.key]);
    else if (event.key === 'Home') showReviewMove(0);
    else if (event.key === 'End') showReviewMove(state.review.total);
    else return;
    event.preventDefault();
  });
  window.addEventListener('hashchange', () => {
    if (location.hash !== state.link) openAddress();
  });
}

fillSizes();
fillRules();
fillThinkTimes();
wire();
if (!openAddress(true)) setGame(newGame(15), 'black');
engine.ready.then(
  () => {
    document.body.dataset.engine = 'ready';
    state.readyAt = performance.now();
  },
  () => {
    document.body.dataset.engine = 'failed';
    render();
  },
);
