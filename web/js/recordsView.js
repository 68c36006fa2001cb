// The records view: shows the game as .psq text or a move list, saves it as
// a file, and imports a record from text or a file. It holds no game: it
// asks for the one on the board and hands an imported one over.
import { formatPsq, formatMoveList, parseRecord } from './records.js';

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

// root: the page's document; currentGame() returns the game on the board;
// onImport(game) puts an imported game on it.
export function createRecordsView(root, currentGame, onImport) {
  const $ = (id) => root.getElementById(id);

  // Opens the records and says `text`; kind 'ok' or 'error'.
  function showMessage(text, kind) {
    const el = $('record-message');
    el.textContent = text;
    el.dataset.kind = kind;
    $('records').open = true;
  }

  function importRecord(text) {
    const game = currentGame();
    const parsed = parseRecord(text, game.size, game.rule);
    if (parsed.error) {
      showMessage(`Not imported: ${parsed.error}. The game on the board is unchanged.`, 'error');
      return;
    }
    showMessage(`Imported ${parsed.game.moves.length} moves on ${parsed.game.size}x${parsed.game.size}.`, 'ok');
    onImport(parsed.game);
  }

  $('export-psq').addEventListener('click', () => {
    $('record').value = formatPsq(currentGame());
    showMessage('The game as .psq text (CR LF lines, 1-based x,y,time).', 'ok');
  });
  $('export-list').addEventListener('click', () => {
    $('record').value = formatMoveList(currentGame());
    showMessage('The game as a move list (START n, then 0-based x,y; ostrel-analyse reads it).', 'ok');
  });
  $('save-psq').addEventListener('click', () => {
    const game = currentGame();
    download(`ostrel-${game.size}x${game.size}.psq`, formatPsq(game), 'text/plain');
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

  return { showMessage };
}
