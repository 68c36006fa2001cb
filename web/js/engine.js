// Talking to the engine's worker: protocol text in, reply lines out, as a
// manager talks to an engine process over pipes; and analysis requests.
// Every call returns a promise; the worker answers in order.

export function createEngine(workerUrl = 'worker.js') {
  const worker = new Worker(workerUrl);
  const pending = new Map();
  let nextId = 1;
  let readyResolve;
  let readyReject;
  const ready = new Promise((resolve, reject) => {
    readyResolve = resolve;
    readyReject = reject;
  });

  worker.onmessage = (event) => {
    const data = event.data;
    if (data.type === 'ready') return readyResolve(data.greeting);
    if (data.type === 'failed') return readyReject(new Error(data.error));
    const entry = pending.get(data.id);
    if (!entry) return;
    pending.delete(data.id);
    if (data.error) entry.reject(new Error(data.error));
    else entry.resolve(data);
  };
  worker.onerror = (event) => {
    readyReject(new Error(event.message || 'the engine could not start'));
    for (const entry of pending.values()) entry.reject(new Error('the engine stopped'));
    pending.clear();
  };

  function request(message) {
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      worker.postMessage({ ...message, id });
    });
  }

  return {
    ready,
    // Sends command lines (joined, each ending in a newline) and resolves
    // to {lines, ms}: the reply lines and the time the engine took.
    command(lines) {
      const text = lines.map((line) => line + '\n').join('');
      return request({ type: 'protocol', text });
    },
    // Resolves to {analysis, ms}.
    analyse(size, cells, depth, width) {
      return request({ type: 'analyse', size, cells, depth, width });
    },
  };
}
