// The engine's thread: the WebAssembly engine answers protocol text and
// analysis requests one at a time, so the page never waits on a search.
// Messages in: {id, type: 'protocol', text}, {id, type: 'analyse', size,
// cells, command} (command 'TURN' or 'BOARD': the analysis is searched with
// that command's settings and names them) or {id, type: 'engine', strong}
// (a fresh session with Ostrel Strong, or Ostrel as designed, behind the
// move commands, as a newly started process of that engine) or {id, type:
// 'review', size, moves ('x,y;x,y;...'), index, budgetMs, rule} (both
// engines' verdict on one move of a game, Ostrel Strong's under INFO rule's
// bits `rule`) or {id, type: 'forbidden', size, moves} (black's forbidden
// cells under renju after those moves) or {id, type: 'lastThink'} (Ostrel
// Strong's last think behind a move command) or {id, type: 'strongLines',
// size, moves, rule, budgetMs, count} (its best `count` moves after those
// moves, each line a think of budgetMs). Messages out: {type: 'ready',
// greeting} once, then {id, lines, ms}, {id, analysis, ms}, {id, greeting},
// {id, review, ms}, {id, cells, ms}, {id, think, ms} or {id, best, ms};
// {id, error} when something failed. When the engine cannot be loaded: {type: 'failed',
// error} once, and every request, before or after, is answered {id, error}
// with that same error, so nothing waits for an engine that never comes.
/* global importScripts, createOstrelEngine */

let api = null;
let loadError = null;
const queue = [];

function messageOf(e) {
  return String(e && e.message ? e.message : e);
}

function handle(message) {
  const { id, type } = message;
  if (loadError) {
    postMessage({ id, error: loadError });
    return;
  }
  const started = performance.now();
  try {
    if (type === 'protocol') {
      const reply = api.protocol(message.text);
      const lines = reply.split('\n').filter((line) => line !== '');
      postMessage({ id, lines, ms: performance.now() - started });
    } else if (type === 'analyse') {
      const analysis = JSON.parse(api.analyse(message.size, message.cells, message.command));
      postMessage({ id, analysis, ms: performance.now() - started });
    } else if (type === 'review') {
      const review = JSON.parse(api.review(message.size, message.moves, message.index, message.budgetMs, message.rule || 0));
      if (review.error) throw new Error(review.error);
      postMessage({ id, review, ms: performance.now() - started });
    } else if (type === 'forbidden') {
      const cells = JSON.parse(api.forbidden(message.size, message.moves));
      if (cells.error) throw new Error(cells.error);
      postMessage({ id, cells, ms: performance.now() - started });
    } else if (type === 'lastThink') {
      const reply = JSON.parse(api.lastThink());
      if (reply.error) throw new Error(reply.error);
      postMessage({ id, think: reply.think, ms: performance.now() - started });
    } else if (type === 'strongLines') {
      const reply = JSON.parse(api.strongLines(message.size, message.moves, message.rule || 0, message.budgetMs, message.count));
      if (reply.error) throw new Error(reply.error);
      postMessage({ id, best: reply.lines, ms: performance.now() - started });
    } else if (type === 'engine') {
      postMessage({ id, greeting: message.strong ? api.resetStrong() : api.reset() });
    } else {
      postMessage({ id, error: `unknown request ${type}` });
    }
  } catch (e) {
    postMessage({ id, error: messageOf(e) });
  }
}

// emscripten words a failed load "Aborted(REASON). Build with -s
// ASSERTIONS=1 for more info.": the reason is what the person can use.
function loadFailure(e) {
  const text = messageOf(e);
  const aborted = /^Aborted\(([\s\S]*)\)(\. Build with [\s\S]*)?$/.exec(text);
  return aborted ? aborted[1] : text;
}

function failed(e) {
  loadError = loadFailure(e);
  postMessage({ type: 'failed', error: loadError });
  while (queue.length) handle(queue.shift());
}

self.onmessage = (event) => {
  if (api || loadError) handle(event.data);
  else queue.push(event.data);
};

function loaded(module) {
  api = {
    reset: module.cwrap('ostrelReset', 'string', []),
    resetStrong: module.cwrap('ostrelResetStrong', 'string', []),
    review: module.cwrap('ostrelReviewMove', 'string', ['number', 'string', 'number', 'number', 'number']),
    forbidden: module.cwrap('ostrelForbidden', 'string', ['number', 'string']),
    lastThink: module.cwrap('ostrelLastThink', 'string', []),
    strongLines: module.cwrap('ostrelStrongLines', 'string', ['number', 'string', 'number', 'number', 'number']),
    protocol: module.cwrap('ostrelProtocol', 'string', ['string']),
    analyse: module.cwrap('ostrelAnalyseAs', 'string', ['number', 'string', 'string']),
  };
  postMessage({ type: 'ready', greeting: api.reset() });
  while (queue.length) handle(queue.shift());
}

try {
  importScripts('ostrel-engine.js');
  createOstrelEngine().then(loaded, failed);
} catch (e) {
  failed(e);
}
