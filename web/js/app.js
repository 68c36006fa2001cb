// The page's controller: keeps the game, asks the engine for its moves the
// way a manager would, and keeps the board, the panel, the records and the
// address in step.
import {
  BLACK, WHITE, MIN_SIZE, MAX_SIZE, newGame, withMove, withoutLast, outcome, isEmptyCell,
  colourOfMove, sideToMove, undoCount, analysisCells,
} from './game.js';
import { formatPsq, formatMoveList, parseRecord, formatHash, parseHash } from './records.js';
import { createEngine } from './engine.js';
import { createBoardView } from './board.js';
import { createPanel } from './panel.js';

// The depth and width of each move command, as the engine searches them.
const SETTINGS = { TURN: { depth: 6, width: 8 }, BOARD: { depth: 8, width: 10 } };
const MOVE_REPLY = /^(\d+),(\d+)$/;

const $ = (id) => document.getElementById(id);

const state = {
  game: newGame(15),
  person: 'black',
  // Moves of the game the engine's own board holds, or -1 when that is not
  // known (a new page, an undo, an import): the next engine move then sets
  // the whole position up with START and BOARD.
  engineKnows: -1,
  // Set when the engine's board may hold another game or size: the next
  // command starts with START.
  needStart: true,
  generation: 0,     // bumped whenever the game is replaced; stale replies are dropped
  thinking: false,
  failed: null,
  decisions: new Map(),  // index of an engine move -> its decision
  positionDecision: null,
  hover: null,
  turnStarted: performance.now(),
  // Every exchange with the engine, for the curious and for the tests.
  log: [],
};
window.ostrelPage = state;

const engine = createEngine('worker.js');
const board = createBoardView($('board'), (cell) => personPlays(cell));
const panel = createPanel($('panel-body'), (cell) => {
  state.hover = cell;
  renderBoard();
});

function personColour() {
  return state.person === 'black' ? BLACK : WHITE;
}

function engineColour() {
  return state.person === 'black' ? WHITE : BLACK;
}

function colourName(colour) {
  return colour === BLACK ? 'black' : 'white';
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

function renderBoard() {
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
    line: lineStones(decision),
    mark: state.hover,
    showNumbers: $('numbers').checked,
  });
}

function statusText() {
  const result = outcome(state.game);
  if (state.failed) return { text: state.failed, kind: 'error' };
  if (result.over) {
    if (result.draw) return { text: 'Draw: the board is full.', kind: 'over' };
    const mine = result.winner === personColour();
    return { text: mine ? 'Five in a row: you win!' : 'Five in a row: Ostrel wins.', kind: 'over' };
  }
  if (state.thinking) return { text: 'Ostrel is thinking…', kind: 'thinking' };
  if (sideToMove(state.game) === personColour()) {
    const moves = state.game.moves;
    const last = moves.length ? moves[moves.length - 1] : null;
    const played = last ? `Last move ${last.x},${last.y}. ` : '';
    return { text: `${played}Your move (${state.person}).`, kind: 'your-turn' };
  }
  return { text: 'Waiting for the engine…', kind: 'thinking' };
}

function render() {
  const status = statusText();
  $('status').textContent = status.text;
  document.body.dataset.state = status.kind;
  const decision = shownDecision();
  document.body.dataset.analysis = decision && decision.kind !== 'begin' && !decision.analysis && !decision.error
    ? 'pending' : 'idle';
  $('undo').disabled = state.thinking || undoCount(state.game, personColour()) === 0;
  $('analyse').disabled = state.thinking || outcome(state.game).over;
  $('size').value = String(state.game.size);
  $('colour').value = state.person;
  panel.render(decision);
  renderBoard();
  history.replaceState(null, '', formatHash(state.game, state.person));
}

function showRecordMessage(text, kind) {
  const el = $('record-message');
  el.textContent = text;
  el.dataset.kind = kind;
  $('records').open = true;
}

// ---------------------------------------------------------------------------
// The engine's moves

// The command lines that ask for the engine's move on the current game, and
// the command whose search it is: BEGIN on an empty board, TURN with the
// person's move when the engine saw everything before it, else the whole
// position set up afresh with START and BOARD.
function moveCommands() {
  const { game } = state;
  const n = game.moves.length;
  if (n === 0) return { command: 'BEGIN', lines: [`START ${game.size}`, 'BEGIN'] };
  if (state.engineKnows === n - 1) {
    const m = game.moves[n - 1];
    const start = state.needStart ? [`START ${game.size}`] : [];
    return { command: 'TURN', lines: [...start, `TURN ${m.x},${m.y}`] };
  }
  const mine = engineColour();
  const lines = [`START ${game.size}`, 'BOARD'];
  game.moves.forEach((m, i) => lines.push(`${m.x},${m.y},${colourOfMove(i) === mine ? 1 : 2}`));
  lines.push('DONE');
  return { command: 'BOARD', lines };
}

async function engineMoves() {
  const generation = state.generation;
  const { command, lines } = moveCommands();
  const moveIndex = state.game.moves.length;
  state.thinking = true;
  state.needStart = false;
  render();
  let reply;
  try {
    reply = await engine.command(lines);
  } catch (e) {
    if (generation !== state.generation) return;
    state.thinking = false;
    state.failed = `The engine failed: ${e.message}`;
    render();
    return;
  }
  state.log.push({ sent: lines, replies: reply.lines, ms: reply.ms });
  if (generation !== state.generation) return;
  state.thinking = false;
  const last = reply.lines[reply.lines.length - 1] || '';
  const m = MOVE_REPLY.exec(last);
  if (!m || !isEmptyCell(state.game, Number(m[1]), Number(m[2]))) {
    state.failed = `The engine answered "${last}" to ${command}.`;
    state.engineKnows = -1;
    state.needStart = true;
    render();
    return;
  }
  const move = { x: Number(m[1]), y: Number(m[2]) };
  state.game = withMove(state.game, move.x, move.y, Math.round(reply.ms));
  state.engineKnows = state.game.moves.length;
  state.turnStarted = performance.now();
  const decision = {
    kind: command === 'BEGIN' ? 'begin' : 'search',
    command,
    moveIndex,
    moveNumber: moveIndex + 1,
    colour: engineColour(),
    colourName: colourName(engineColour()),
    move,
    replyMs: reply.ms,
    analysis: null,
    error: null,
  };
  state.decisions.set(moveIndex, decision);
  render();
  if (command !== 'BEGIN') analyse(decision, generation);
}

// Runs the analysis of a decision's position with its command's settings
// and shows it when it comes back.
async function analyse(decision, generation) {
  const { depth, width } = SETTINGS[decision.command];
  try {
    const reply = await engine.analyse(state.game.size, analysisCells(state.game, decision.moveIndex), depth, width);
    if (reply.analysis.error) decision.error = reply.analysis.error;
    else decision.analysis = reply.analysis;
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
// The person's actions

function personPlays(cell) {
  const { game } = state;
  if (state.thinking || state.failed || outcome(game).over) return;
  if (sideToMove(game) !== personColour() || !isEmptyCell(game, cell.x, cell.y)) return;
  state.game = withMove(game, cell.x, cell.y, Math.round(performance.now() - state.turnStarted));
  state.positionDecision = null;
  if (engineToMove()) engineMoves();
  else render();
}

// Puts a new game on the board (empty, imported or from a link); the engine
// moves at once when it is its turn.
function setGame(game, person) {
  state.generation++;
  state.game = game;
  state.person = person;
  // A new empty game starts the engine afresh; any other position is set
  // up whole when the engine is first asked to move.
  state.engineKnows = game.moves.length === 0 ? 0 : -1;
  state.needStart = true;
  state.thinking = false;
  state.failed = null;
  state.decisions = new Map();
  state.positionDecision = null;
  state.hover = null;
  state.turnStarted = performance.now();
  if (engineToMove()) engineMoves();
  else render();
}

function undo() {
  const count = undoCount(state.game, personColour());
  if (state.thinking || count === 0) return;
  state.game = withoutLast(state.game, count);
  state.engineKnows = -1;
  state.failed = null;
  state.positionDecision = null;
  for (const index of [...state.decisions.keys()]) {
    if (index >= state.game.moves.length) state.decisions.delete(index);
  }
  state.turnStarted = performance.now();
  render();
}

async function analysePosition() {
  if (state.thinking || outcome(state.game).over) return;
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
  render();
  await analyse(decision, generation);
}

function importRecord(text) {
  const parsed = parseRecord(text, state.game.size);
  if (parsed.error) {
    showRecordMessage(`Not imported: ${parsed.error}. The game on the board is unchanged.`, 'error');
    return false;
  }
  showRecordMessage(`Imported ${parsed.game.moves.length} moves on ${parsed.game.size}x${parsed.game.size}.`, 'ok');
  setGame(parsed.game, state.person);
  return true;
}

function restoreFromAddress() {
  const parsed = parseHash(location.hash);
  if (parsed.empty) return false;
  if (parsed.error) {
    showRecordMessage(`The link could not be opened: ${parsed.error}.`, 'error');
    return false;
  }
  setGame(parsed.game, parsed.you);
  return true;
}

function download(name, text, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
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

function wire() {
  // A new size or side can only start a new game, so choosing one does.
  const startNew = () => setGame(newGame(Number($('size').value)), $('colour').value);
  $('new').addEventListener('click', startNew);
  $('size').addEventListener('change', startNew);
  $('colour').addEventListener('change', startNew);
  $('undo').addEventListener('click', undo);
  $('analyse').addEventListener('click', analysePosition);
  for (const id of ['numbers', 'heat', 'show-line']) $(id).addEventListener('change', renderBoard);
  $('export-psq').addEventListener('click', () => {
    $('record').value = formatPsq(state.game);
    showRecordMessage('The game as .psq text (CR LF lines, 1-based x,y,time).', 'ok');
  });
  $('export-list').addEventListener('click', () => {
    $('record').value = formatMoveList(state.game);
    showRecordMessage('The game as a move list (START n, then 0-based x,y; ostrel-analyse reads it).', 'ok');
  });
  $('save-psq').addEventListener('click', () => {
    download(`ostrel-${state.game.size}x${state.game.size}.psq`, formatPsq(state.game), 'text/plain');
  });
  $('import').addEventListener('click', () => importRecord($('record').value));
  $('import-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    const text = await file.text();
    $('record').value = text;
    importRecord(text);
    event.target.value = '';
  });
  window.addEventListener('hashchange', () => {
    if (location.hash !== formatHash(state.game, state.person)) restoreFromAddress();
  });
}

fillSizes();
wire();
if (!restoreFromAddress()) setGame(newGame(15), 'black');
engine.ready.then(
  () => {
    document.body.dataset.engine = 'ready';
    state.readyAt = performance.now();
  },
  (e) => {
    state.failed = `The engine could not start: ${e.message}`;
    render();
  },
);
