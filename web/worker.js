// The engine's thread: the WebAssembly engine answers protocol text and
// analysis requests one at a time, so the page never waits on a search.
// Messages in: {id, type: 'protocol', text} or {id, type: 'analyse', size,
// cells, depth, width}. Messages out: {type: 'ready', greeting} once, then
// {id, lines, ms} or {id, analysis, ms}; {id, error} when something failed.
/* global importScripts, createOstrelEngine */
importScripts('ostrel-engine.js');

let api = null;
const queue = [];

function handle(message) {
  const { id, type } = message;
  const started = performance.now();
  try {
    if (type === 'protocol') {
      const reply = api.protocol(message.text);
      const lines = reply.split('\n').filter((line) => line !== '');
      postMessage({ id, lines, ms: performance.now() - started });
    } else if (type === 'analyse') {
      const analysis = JSON.parse(api.analyse(message.size, message.cells, message.depth, message.width));
      postMessage({ id, analysis, ms: performance.now() - started });
    } else {
      postMessage({ id, error: `unknown request ${type}` });
    }
  } catch (e) {
    postMessage({ id, error: String(e && e.message ? e.message : e) });
  }
}

self.onmessage = (event) => {
  if (api) handle(event.data);
  else queue.push(event.data);
};

createOstrelEngine().then((module) => {
  api = {
    reset: module.cwrap('ostrelReset', 'string', []),
    protocol: module.cwrap('ostrelProtocol', 'string', ['string']),
    analyse: module.cwrap('ostrelAnalyse', 'string', ['number', 'string', 'number', 'number']),
  };
  postMessage({ type: 'ready', greeting: api.reset() });
  while (queue.length) handle(queue.shift());
}, (e) => postMessage({ type: 'failed', error: String(e) }));
