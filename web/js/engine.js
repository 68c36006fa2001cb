// Talking to the engine's worker: protocol text in, reply lines out, as a
// manager talks to an engine process over pipes; and analysis requests.
// Every call returns a promise; the worker answers in order. When the
// engine cannot be loaded, `ready` and every request, pending or later,
// reject with the load error, and `loadError` holds it.

export function createEngine(workerUrl = 'worker.js') {
  let worker = null;
  const pending = new Map();
  let nextId = 1;
  let loadError = null;
  let readyResolve;
  let readyReject;
  const ready = new Promise((resolve, reject) => {
    readyResolve = resolve;
    readyReject = reject;
  });
  // The page reads the failure from `loadError`; nobody need wait on it.
  ready.catch(() => {});

  function fail(error) {
    if (!loadError) loadError = error;
    readyReject(loadError);
    for (const entry of pending.values()) entry.reject(loadError);
    pending.clear();
  }

  // A worker with the engine loading in it. Its messages count only while
  // it is the current one: a stopped worker says nothing more.
  function spawn() {
    const own = new Worker(workerUrl);
    own.onmessage = (event) => {
      if (own !== worker) return;
      const data = event.data;
      if (data.type === 'ready') return readyResolve(data.greeting);
      if (data.type === 'failed') return fail(new Error(data.error));
      const entry = pending.get(data.id);
      if (!entry) return;
      pending.delete(data.id);
      if (data.error) entry.reject(new Error(data.error));
      else entry.resolve(data);
    };
    // A script that cannot be fetched or run: the worker is gone and will
    // answer nothing more.
    own.onerror = (event) => {
      event.preventDefault();
      if (own === worker) fail(new Error(event.message || 'the engine\'s script could not be run'));
    };
    return own;
  }
  worker = spawn();

  function movesText(moves) {
    return moves.map((m) => `${m.x},${m.y}`).join(';');
  }

  function request(message) {
    if (loadError) return Promise.reject(loadError);
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      worker.postMessage({ ...message, id });
    });
  }

  return {
    ready,
    get loadError() {
      return loadError;
    },
    // Whether a request is still unanswered.
    get busy() {
      return pending.size > 0;
    },
    // Stops whatever the engine is doing at once: a search in WebAssembly
    // cannot be interrupted from outside, so the worker is ended and a
    // fresh one loads the engine again (from the browser's cache), running
    // Ostrel as designed as a new worker does. Every unanswered request
    // rejects with an error whose `stopped` is true.
    restart() {
      if (loadError) return;
      worker.terminate();
      worker = spawn();
      const stopped = new Error('stopped by a new game');
      stopped.stopped = true;
      for (const entry of pending.values()) entry.reject(stopped);
      pending.clear();
    },
    // Sends command lines (joined, each ending in a newline) and resolves
    // to {lines, ms}: the reply lines and the time the engine took.
    command(lines) {
      const text = lines.map((line) => line + '\n').join('');
      return request({ type: 'protocol', text });
    },
    // Starts the engine afresh as Ostrel Strong (strong true) or as Ostrel
    // as designed; resolves to {greeting}.
    useEngine(strong) {
      return request({ type: 'engine', strong });
    },
    // Both engines' verdict on move `index` of the game `moves` (x,y pairs),
    // Ostrel Strong thinking `budgetMs` under `rule` (INFO rule's bits);
    // resolves to {review, ms}.
    reviewMove(size, moves, index, budgetMs, rule) {
      return request({ type: 'review', size, moves: movesText(moves), index, budgetMs, rule });
    },
    // Black's forbidden cells under renju after the moves `moves` (x,y
    // pairs); resolves to {cells: [[x, y], ...], ms}.
    forbidden(size, moves) {
      return request({ type: 'forbidden', size, moves: movesText(moves) });
    },
    // Ostrel Strong's last think behind a move command, from the side
    // that moved: resolves to {think: {move, score, depth, nodes, ms, mate,
    // uncounted, pv}, ms}.
    lastThink() {
      return request({ type: 'lastThink' });
    },
    // Ostrel Strong's best `count` moves for the side to move after `moves`
    // under `rule`, each line a think of `budgetMs`; resolves to {best:
    // [think, ...], ms}, the first line the move it would play.
    strongLines(size, moves, rule, budgetMs, count) {
      return request({ type: 'strongLines', size, moves: movesText(moves), rule, budgetMs, count });
    },
    // Analyses the position `cells` (see analysisCells) as the move command
    // `command` searches it; resolves to {analysis, ms}.
    analyse(size, cells, command) {
      return request({ type: 'analyse', size, cells, command });
    },
  };
}
