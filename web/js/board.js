// The board view: draws a position as SVG and turns clicks, taps and keys
// into cell choices. It holds no game state; render() gets everything it
// shows. Cells are named for people in players' notation (cellName); the
// hit cells' data-x and data-y keep the engine's x,y.
import { cellName } from './game.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const CELL = 32;      // one cell's side in SVG units
// Row numbers on the left, column letters below, as game records draw the
// board; LEFT + RIGHT = TOP + BOTTOM keeps it square.
const LEFT = 22;
const RIGHT = 6;
const TOP = 6;
const BOTTOM = 22;

function cellX(x) {
  return LEFT + x * CELL;
}

function cellY(y) {
  return TOP + y * CELL;
}

function centreX(x) {
  return LEFT + x * CELL + CELL / 2;
}

function centreY(y) {
  return TOP + y * CELL + CELL / 2;
}

// A heat colour for a share v from 0 to 1 of the score range: faint yellow
// for the low scores, strong red for the best cells, so the board stays
// readable under it.
function heatFill(v) {
  return `hsl(${Math.round(55 - 55 * v)}, 95%, 50%)`;
}

function heatOpacity(v) {
  return (0.06 + 0.72 * v ** 1.5).toFixed(2);
}

function stoneClass(colour) {
  return colour === 1 ? 'stone black' : 'stone white';
}

// view: {size, stones: [{x, y, colour, number}], last, five, heat (grid
// [x][y] or null), line: [{x, y, colour, number}], forbidden (black's
// forbidden cells [{x, y}] under renju, or none), better (the review's
// better move {x, y, colour}, or none), mark, cursor, showNumbers}.
function draw(view) {
  const { size } = view;
  const extent = LEFT + size * CELL + RIGHT;
  const parts = [];
  parts.push(`<rect class="board-bg" x="0" y="0" width="${extent}" height="${extent}" rx="6"/>`);

  const taken = new Set(view.stones.map((s) => s.y * size + s.x));
  const hints = new Map();
  if (view.heat) {
    // Point scores span orders of magnitude: colour by the logarithm
    // between the lowest and highest positive score on the empty cells.
    let best = 0;
    let least = Infinity;
    for (let x = 0; x < size; x++) {
      for (let y = 0; y < size; y++) {
        const score = view.heat[x][y];
        if (taken.has(y * size + x) || score <= 0) continue;
        best = Math.max(best, score);
        least = Math.min(least, score);
      }
    }
    const span = best > least ? Math.log(best) - Math.log(least) : 1;
    parts.push('<g class="heat">');
    for (let x = 0; x < size; x++) {
      for (let y = 0; y < size; y++) {
        const score = view.heat[x][y];
        if (taken.has(y * size + x)) continue;
        hints.set(y * size + x, score);
        if (score <= 0 || best <= 0) continue;
        const v = best > least ? (Math.log(score) - Math.log(least)) / span : 1;
        parts.push(
          `<rect x="${cellX(x) + 1}" y="${cellY(y) + 1}" width="${CELL - 2}" height="${CELL - 2}" ` +
            `fill="${heatFill(v)}" fill-opacity="${heatOpacity(v)}" data-heat="${score}"/>`,
        );
      }
    }
    parts.push('</g>');
  }

  parts.push('<g class="grid">');
  for (let i = 0; i <= size; i++) {
    parts.push(`<line x1="${cellX(0)}" y1="${cellY(i)}" x2="${cellX(size)}" y2="${cellY(i)}"/>`);
    parts.push(`<line x1="${cellX(i)}" y1="${cellY(0)}" x2="${cellX(i)}" y2="${cellY(size)}"/>`);
  }
  parts.push('</g><g class="labels">');
  for (let i = 0; i < size; i++) {
    const [column, row] = [cellName(i, 0, size).slice(0, 1), size - i];
    parts.push(`<text class="column" x="${centreX(i)}" y="${TOP + size * CELL + 15}">${column}</text>`);
    parts.push(`<text class="row" x="${LEFT - 11}" y="${centreY(i) + 4}">${row}</text>`);
  }
  parts.push('</g>');

  // A small red cross on each of black's forbidden cells, named for screen
  // readers as its hit cell is.
  const forbidden = new Set((view.forbidden || []).map((c) => c.y * size + c.x));
  if (forbidden.size) {
    const arm = CELL * 0.16;
    parts.push('<g class="forbidden">');
    for (const c of view.forbidden) {
      const cx = centreX(c.x);
      const cy = centreY(c.y);
      parts.push(
        `<path data-forbidden="${c.x},${c.y}" role="img" aria-label="${cellName(c.x, c.y, size)} forbidden for black" ` +
          `d="M${cx - arm} ${cy - arm}L${cx + arm} ${cy + arm}M${cx + arm} ${cy - arm}L${cx - arm} ${cy + arm}"/>`,
      );
    }
    parts.push('</g>');
  }

  const fiveCells = new Set((view.five || []).map((c) => c.y * size + c.x));
  parts.push('<g class="stones">');
  for (const s of view.stones) {
    const inFive = fiveCells.has(s.y * size + s.x) ? ' in-five' : '';
    parts.push(
      `<circle class="${stoneClass(s.colour)}${inFive}" cx="${centreX(s.x)}" cy="${centreY(s.y)}" r="${CELL * 0.42}" ` +
        `data-stone="${s.x},${s.y}"/>`,
    );
  }
  // Over the stones and under their numbers, so a full board still shows
  // where the five is.
  if (view.five) {
    const a = view.five[0];
    const b = view.five[view.five.length - 1];
    parts.push(
      `<line class="five-line" x1="${centreX(a.x)}" y1="${centreY(a.y)}" x2="${centreX(b.x)}" y2="${centreY(b.y)}"/>`,
    );
  }
  if (view.showNumbers) {
    for (const s of view.stones) {
      parts.push(
        `<text class="number on-${s.colour === 1 ? 'black' : 'white'}" x="${centreX(s.x)}" y="${centreY(s.y) + 4}">${s.number}</text>`,
      );
    }
  }
  if (view.last && !view.showNumbers) {
    parts.push(`<circle class="last-mark" cx="${centreX(view.last.x)}" cy="${centreY(view.last.y)}" r="${CELL * 0.12}"/>`);
  } else if (view.last) {
    parts.push(`<circle class="last-ring" cx="${centreX(view.last.x)}" cy="${centreY(view.last.y)}" r="${CELL * 0.46}"/>`);
  }
  parts.push('</g>');

  if (view.line && view.line.length) {
    parts.push('<g class="line-stones">');
    for (const s of view.line) {
      parts.push(
        `<circle class="${stoneClass(s.colour)} ghost" cx="${centreX(s.x)}" cy="${centreY(s.y)}" r="${CELL * 0.36}" ` +
          `data-line="${s.number}" data-line-cell="${s.x},${s.y}"/>`,
      );
      parts.push(
        `<text class="number ghost-number on-${s.colour === 1 ? 'black' : 'white'}" x="${centreX(s.x)}" y="${centreY(s.y) + 4}">${s.number}</text>`,
      );
    }
    parts.push('</g>');
  }

  // The review's better move: a ghost stone of the mover's colour, ringed.
  if (view.better) {
    const b = view.better;
    parts.push(
      `<g class="better" data-better="${b.x},${b.y}"><circle class="${stoneClass(b.colour)} ghost" cx="${centreX(b.x)}" ` +
        `cy="${centreY(b.y)}" r="${CELL * 0.36}"/><circle class="better-ring" cx="${centreX(b.x)}" cy="${centreY(b.y)}" ` +
        `r="${CELL * 0.46}"/></g>`,
    );
  }

  if (view.mark) {
    parts.push(
      `<rect class="mark" x="${cellX(view.mark.x) + 2}" y="${cellY(view.mark.y) + 2}" width="${CELL - 4}" height="${CELL - 4}" rx="4"/>`,
    );
  }
  if (view.cursor) {
    parts.push(
      `<rect class="cursor" x="${cellX(view.cursor.x) + 1}" y="${cellY(view.cursor.y) + 1}" width="${CELL - 2}" height="${CELL - 2}" rx="3"/>`,
    );
  }

  // The hit layer on top: one transparent square per cell.
  parts.push('<g class="cells">');
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const banned = forbidden.has(y * size + x) ? ' forbidden for black' : '';
      const hint = hints.has(y * size + x) ? ` point score ${hints.get(y * size + x)}` : '';
      parts.push(
        `<rect x="${cellX(x)}" y="${cellY(y)}" width="${CELL}" height="${CELL}" data-x="${x}" data-y="${y}">` +
          `<title>${cellName(x, y, size)}${banned}${hint}</title></rect>`,
      );
    }
  }
  parts.push('</g>');
  return { markup: parts.join(''), extent };
}

// What a cell holds, in words, for the keyboard cursor's announcement:
// "h8: black stone, move 3, the last move" or "h8: empty, point score 120".
export function describeCell(view, cell) {
  const at = cellName(cell.x, cell.y, view.size);
  const stone = view.stones.find((s) => s.x === cell.x && s.y === cell.y);
  if (stone) {
    const parts = [`${at}: ${stone.colour === 1 ? 'black' : 'white'} stone, move ${stone.number}`];
    if (view.last && view.last.x === cell.x && view.last.y === cell.y) parts.push('the last move');
    if ((view.five || []).some((c) => c.x === cell.x && c.y === cell.y)) parts.push('in the five');
    return parts.join(', ');
  }
  const parts = [`${at}: empty`];
  const ghost = (view.line || []).find((s) => s.x === cell.x && s.y === cell.y);
  if ((view.forbidden || []).some((c) => c.x === cell.x && c.y === cell.y)) parts.push('forbidden for black');
  if (ghost) parts.push(`move ${ghost.number} of the expected line`);
  if (view.heat) parts.push(`point score ${view.heat[cell.x][cell.y]}`);
  return parts.join(', ');
}

// Sets up the board in `svg` and calls onChoose({x, y}) when the person
// picks a cell by pointer or by keyboard (arrow keys move the cursor, Enter
// or Space plays it). Each cursor move is told to announce(text), the cell
// under the cursor in words, for a live region that screen readers read.
export function createBoardView(svg, onChoose, announce = () => {}) {
  let view = null;
  let cursor = null;

  function paint() {
    if (!view) return;
    const { markup, extent } = draw({ ...view, cursor });
    svg.setAttribute('viewBox', `0 0 ${extent} ${extent}`);
    // Small boards stay at a comfortable size instead of filling the column.
    svg.style.maxWidth = `${Math.round(extent * 1.4)}px`;
    svg.innerHTML = markup;
  }

  svg.setAttribute('xmlns', SVG_NS);
  svg.addEventListener('click', (event) => {
    const target = event.target.closest('[data-x]');
    if (!target) return;
    const cell = { x: Number(target.dataset.x), y: Number(target.dataset.y) };
    if (cursor) cursor = cell;
    onChoose(cell);
  });
  svg.addEventListener('keydown', (event) => {
    if (!view) return;
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (steps[event.key]) {
      const mid = Math.floor(view.size / 2);
      const from = cursor || { x: mid, y: mid };
      const [dx, dy] = cursor ? steps[event.key] : [0, 0];
      cursor = {
        x: Math.min(view.size - 1, Math.max(0, from.x + dx)),
        y: Math.min(view.size - 1, Math.max(0, from.y + dy)),
      };
      event.preventDefault();
      paint();
      announce(describeCell(view, cursor));
    } else if ((event.key === 'Enter' || event.key === ' ') && cursor) {
      event.preventDefault();
      onChoose({ ...cursor });
    }
  });
  svg.addEventListener('blur', () => {
    if (cursor) {
      cursor = null;
      paint();
      announce('');
    }
  });

  return {
    render(nextView) {
      if (view && nextView.size !== view.size) cursor = null;
      view = nextView;
      paint();
    },
  };
}
