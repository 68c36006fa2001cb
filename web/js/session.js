// The page's side of the engine session, kept as a manager keeps it: what
// the engine's own board holds, the commands that ask for its move on a
// game (BEGIN, TURN with the person's move, or the whole position by START
// and BOARD), the check of each reply, the analyses, and a log of every
// exchange.
import { colourOfMove, isEmptyCell, analysisCells } from './game.js';

const MOVE_REPLY = /^(\d+),(\d+)$/;

// engine: from createEngine. Returns the session; `log` holds every
// exchange {sent, replies, ms}, for the curious and for the tests.
export function createSession(engine) {
  // Moves of the game the engine's board holds, or -1 when that is not
  // known (a new page, an undo, an import): the next move request then
  // sets the whole position up with START and BOARD.
  let engineKnows = -1;
  // Set when the engine's board may hold another game or size: the next
  // command starts with START.
  let needStart = true;
  // Bumped whenever the page's game is replaced or cut short, so that a
  // reply to a request made before says nothing of the engine's board.
  let epoch = 0;
  const log = [];
  // The opponent asked for, and the engine the worker's session runs:
  // switching restarts that session, as a manager starts the other binary.
  let opponent = { strong: false, turnMs: 1000 };
  let running = false;

  // The command lines that ask for the move of `engineColour` on `game`,
  // and the command whose search it is.
  // Ostrel Strong thinks for as long as its manager's clock allows, so its
  // think time goes along with every move request, and so does the game's
  // rule, as a tournament's manager sends it. Ostrel as designed plays
  // freestyle only and is told neither.
  function moveCommands(game, engineColour) {
    const n = game.moves.length;
    const settings = opponent.strong ? [`INFO timeout_turn ${opponent.turnMs}`, `INFO rule ${game.rule || 0}`] : [];
    if (n === 0) return { command: 'BEGIN', lines: [`START ${game.size}`, ...settings, 'BEGIN'] };
    if (engineKnows === n - 1) {
      const m = game.moves[n - 1];
      const start = needStart ? [`START ${game.size}`] : [];
      return { command: 'TURN', lines: [...start, ...settings, `TURN ${m.x},${m.y}`] };
    }
    const lines = [`START ${game.size}`, ...settings, 'BOARD'];
    game.moves.forEach((m, i) => lines.push(`${m.x},${m.y},${colourOfMove(i) === engineColour ? 1 : 2}`));
    lines.push('DONE');
    return { command: 'BOARD', lines };
  }

  function forget() {
    epoch++;
    engineKnows = -1;
    needStart = true;
  }

  return {
    log,
    get opponent() {
      return opponent;
    },
    // {strong, turnMs}: who answers the next move requests. The think time
    // alone changes nothing but the next INFO line.
    setOpponent(next) {
      opponent = { strong: Boolean(next.strong), turnMs: Math.max(0, Math.round(next.turnMs)) };
    },
    // A game is put on the board: an empty one starts the engine afresh,
    // any other position is set up whole when the engine is first asked.
    newGame(game) {
      epoch++;
      engineKnows = game.moves.length === 0 ? 0 : -1;
      needStart = true;
    },
    // The engine was stopped and loaded afresh: it runs Ostrel as designed
    // with an empty board, as a new worker does.
    // Ostrel Strong, when it plays, is started again at once, so that the
    // next game is followed move by move as before.
    restarted() {
      epoch++;
      running = false;
      engineKnows = -1;
      needStart = true;
      if (opponent.strong) {
        engine.useEngine(true).catch(() => {});
        running = true;
      }
    },
    // Moves were taken back: the engine's board no longer matches.
    forget() {
      epoch++;
      engineKnows = -1;
    },
    // Asks for the engine's move on `game` (the engine plays
    // `engineColour`). Resolves to {command, move: {x, y}, ms}; rejects
    // when the engine fails, or answers anything but an empty cell (the
    // error's badReply holds the answer), and the next request then sets
    // the position up afresh.
    async move(game, engineColour) {
      if (opponent.strong !== running) {
        const strong = opponent.strong;
        await engine.useEngine(strong);
        running = strong;
        engineKnows = game.moves.length === 0 ? 0 : -1;
        needStart = true;
      }
      const { command, lines } = moveCommands(game, engineColour);
      const asked = epoch;
      needStart = false;
      let reply;
      try {
        reply = await engine.command(lines);
      } catch (e) {
        if (asked === epoch) forget();
        throw e;
      }
      log.push({ sent: lines, replies: reply.lines, ms: reply.ms });
      const last = reply.lines[reply.lines.length - 1] || '';
      const m = MOVE_REPLY.exec(last);
      if (!m || !isEmptyCell(game, Number(m[1]), Number(m[2]))) {
        if (asked === epoch) forget();
        const error = new Error(`The engine answered "${last}" to ${command}.`);
        error.badReply = last;
        throw error;
      }
      if (asked === epoch) engineKnows = game.moves.length + 1;
      return { command, move: { x: Number(m[1]), y: Number(m[2]) }, ms: reply.ms, strong: running };
    },
    // Analyses the position before move `moveIndex` of `game` as `command`
    // searches it; resolves to {analysis, ms}, the analysis naming its
    // depth and width, or rejects with the reason it failed.
    async analyse(game, moveIndex, command) {
      const reply = await engine.analyse(game.size, analysisCells(game, moveIndex), command);
      if (reply.analysis.error) throw new Error(reply.analysis.error);
      return reply;
    },
  };
}
