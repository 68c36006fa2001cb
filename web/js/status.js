// The status line: whose move it is, the engine at work, how the game
// ended, or what went wrong, with a kind the page styles and the tests
// read ('loading', 'your-turn', 'thinking', 'over' or 'error').
import { BLACK, WHITE, outcome, sideToMove } from './game.js';

// page: {game, person ('black' or 'white'), thinking, failed (text or
// null), loadError (the engine's load error or null)}.
export function statusOf(page) {
  const { game, person } = page;
  if (page.loadError) {
    return {
      text: `The engine could not be loaded: ${page.loadError.message.replace(/\.+$/, '')}. Reload the page to try again.`,
      kind: 'error',
    };
  }
  if (page.failed) return { text: page.failed, kind: 'error' };
  const result = outcome(game);
  const personColour = person === 'black' ? BLACK : WHITE;
  if (result.over) {
    if (result.draw) return { text: 'Draw: the board is full.', kind: 'over' };
    const mine = result.winner === personColour;
    return { text: mine ? 'Five in a row: you win!' : 'Five in a row: Ostrel wins.', kind: 'over' };
  }
  if (page.thinking) return { text: 'Ostrel is thinking…', kind: 'thinking' };
  if (sideToMove(game) === personColour) {
    const moves = game.moves;
    const last = moves.length ? moves[moves.length - 1] : null;
    const played = last ? `Last move ${last.x},${last.y}. ` : '';
    return { text: `${played}Your move (${person}).`, kind: 'your-turn' };
  }
  return { text: 'Waiting for the engine…', kind: 'thinking' };
}
