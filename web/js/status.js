// The status line: whose move it is, the engine at work, how the game
// ended, or what went wrong, with a kind the page styles and the tests
// read ('loading', 'your-turn', 'held', 'thinking', 'over', 'notice' or
// 'error').
import { BLACK, WHITE, outcome, sideToMove, cellName } from './game.js';

function colourWord(colour) {
  return colour === BLACK ? 'black' : 'white';
}

function capitalised(text) {
  return text[0].toUpperCase() + text.slice(1);
}

// How the game ended. A game the person played in is theirs ("you win");
// one that came whole from a record or a link is someone else's, told by
// colour.
function resultText(game, result, personColour, persons) {
  if (result.draw) return 'Draw: the board is full.';
  const winner = colourWord(result.winner);
  if (result.foul) {
    const whose = persons ? (result.winner === personColour ? ', you win' : ', Ostrel wins') : '';
    return `Black played a forbidden move at ${cellName(result.foul.x, result.foul.y, game.size)} under renju: `
      + `white wins${whose}.`;
  }
  if (!persons) return `${capitalised(winner)} wins by five.`;
  return result.winner === personColour ? 'Five in a row: you win!' : 'Five in a row: Ostrel wins.';
}

// page: {game, person ('black' or 'white'), thinking, judging (black's
// forbidden cells are being looked up), failed (text or null), refused
// (why the person's last click played nothing, or null), linkError (why
// the address could not be opened, or null), held (a shared position
// waits for the person before the engine moves), personPlayed (the person
// has moved in this game on this page), loadError (the engine's load error
// or null)}.
export function statusOf(page) {
  const { game, person } = page;
  if (page.loadError) {
    return {
      text: `The engine could not be loaded: ${page.loadError.message.replace(/\.+$/, '')}. Reload the page to try again.`,
      kind: 'error',
    };
  }
  if (page.failed) return { text: page.failed, kind: 'error' };
  if (page.linkError) return { text: page.linkError, kind: 'notice' };
  const result = outcome(game);
  const personColour = person === 'black' ? BLACK : WHITE;
  if (result.over) {
    return { text: resultText(game, result, personColour, Boolean(page.personPlayed)), kind: 'over' };
  }
  if (page.thinking) return { text: 'Ostrel is thinking…', kind: 'thinking' };
  if (page.judging) return { text: 'Looking up black\'s forbidden cells…', kind: 'thinking' };
  const moves = game.moves;
  const last = moves.length ? moves[moves.length - 1] : null;
  const played = last ? `Last move ${cellName(last.x, last.y, game.size)}. ` : '';
  if (sideToMove(game) === personColour) {
    if (page.refused) return { text: page.refused, kind: 'your-turn' };
    return { text: `${played}Your move (${person}).`, kind: 'your-turn' };
  }
  if (page.held) {
    return {
      text: `${played}Shared position, ${colourWord(sideToMove(game))} to move: Ostrel moves when you press Play on.`,
      kind: 'held',
    };
  }
  return { text: 'Waiting for the engine…', kind: 'thinking' };
}
