// The status line: whose move it is, the engine at work, how the game
// ended, or what went wrong, with a kind the page styles and the tests
// read ('loading', 'your-turn', 'thinking', 'over' or 'error').
import { BLACK, WHITE, outcome, sideToMove } from './game.js';

// page: {game, person ('black' or 'white'), thinking, judging (black's
// forbidden cells are being looked up), failed (text or null), refused
// (why the person's last click played nothing, or null), loadError (the
// engine's load error or null)}.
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
    if (result.foul) {
      const winner = mine ? 'you win' : 'Ostrel wins';
      return {
        text: `Black played a forbidden move at ${result.foul.x},${result.foul.y} under renju: white wins, ${winner}.`,
        kind: 'over',
      };
    }
    return { text: mine ? 'Five in a row: you win!' : 'Five in a row: Ostrel wins.', kind: 'over' };
  }
  if (page.thinking) return { text: 'Ostrel is thinking…', kind: 'thinking' };
  if (page.judging) return { text: 'Looking up black\'s forbidden cells…', kind: 'thinking' };
  if (sideToMove(game) === personColour) {
    const moves = game.moves;
    const last = moves.length ? moves[moves.length - 1] : null;
    const played = last ? `Last move ${last.x},${last.y}. ` : '';
    if (page.refused) return { text: page.refused, kind: 'your-turn' };
    return { text: `${played}Your move (${person}).`, kind: 'your-turn' };
  }
  return { text: 'Waiting for the engine…', kind: 'thinking' };
}
