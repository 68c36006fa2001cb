// The study panel: the engine's last decision in its own terms. Render-only;
// pointing at a candidate row or a line move, or moving the keyboard focus
// onto one, reports its cell through onHover(cell or null). Cells are shown
// in players' notation; their data-cell attributes keep the engine's x,y.
import { cellName } from './game.js';

export const WIN_SCORE = 100000000;

// Worded as ostrel-analyse words them, so the two read alike.
function reasonText(reason, cells) {
  switch (reason) {
    case 'completeFive': return `complete five at ${cells}: won at once`;
    case 'blockFive': return `the other side has a five point at ${cells}: blocked there, still lost`;
    case 'extendThree': return `extend an open three to an open four at ${cells}: won`;
    case 'blockThree': return `block the other side's open three, on one of ${cells}`;
    default: return 'none: point scoring chose the candidates';
  }
}

function cellOf(pair) {
  return { x: pair[0], y: pair[1] };
}

export function scoreText(score) {
  if (score >= WIN_SCORE) return `${score} (won)`;
  if (score <= -WIN_SCORE) return `${score} (lost)`;
  return String(score);
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

// The settings as the analysis reports them: the engine's own, not a copy.
function settingsText(decision) {
  const a = decision.analysis;
  return a ? `${decision.command}: depth ${a.depth}, width ${a.width}` : decision.command;
}

function row(label, value, key) {
  return `<dt>${label}</dt><dd data-field="${key}">${value}</dd>`;
}

// decision: null, or {kind: 'begin' | 'search' | 'strong' | 'position',
// command, colourName, strong (Ostrel Strong's move), moveNumber, move,
// replyMs, analysis, analysisMs, error}.
function markup(decision, size) {
  const cellText = (cell) => cellName(cell.x, cell.y, size);
  if (!decision) {
    return '<p class="quiet">No engine move yet. Ostrel explains each move it makes here.</p>';
  }
  const who = decision.kind === 'position'
    ? `Analysis of the position, ${decision.colourName} to move`
    : `Move ${decision.moveNumber}: ${decision.strong ? 'Ostrel Strong' : 'Ostrel'} (${decision.colourName})`;
  const parts = [`<p class="who">${who}</p>`];
  if (decision.kind === 'strong') {
    parts.push('<dl>');
    parts.push(row('Command', decision.command, 'command'));
    parts.push(row('Move', cellText(decision.move), 'move'));
    parts.push(row('Time', `${Math.round(decision.replyMs)} ms`, 'time'));
    parts.push('</dl>');
    parts.push('<p class="quiet">Ostrel Strong searches threats against a clock: its evaluation, depth, speed and line for this move are under Ostrel Strong\'s view. This panel retraces only Ostrel as designed.</p>');
    return parts.join('');
  }
  if (decision.kind === 'begin') {
    parts.push('<dl>');
    parts.push(row('Command', 'BEGIN', 'command'));
    parts.push(row('Move', cellText(decision.move), 'move'));
    parts.push('</dl>');
    parts.push('<p class="quiet">On an empty board the engine opens at the centre without searching, so there is nothing to analyse.</p>');
    return parts.join('');
  }
  const a = decision.analysis;
  parts.push('<dl>');
  parts.push(row('Command', settingsText(decision), 'command'));
  if (decision.error) {
    parts.push('</dl>');
    parts.push(`<p class="error">The analysis failed: ${escapeHtml(decision.error)}</p>`);
    return parts.join('');
  }
  if (!a) {
    parts.push('</dl><p class="quiet busy">Analysing…</p>');
    return parts.join('');
  }
  if (!a.hasMove) {
    parts.push('</dl><p class="quiet">The board is full: no move to analyse.</p>');
    return parts.join('');
  }
  parts.push(row('Move', cellText(cellOf(a.move)), 'move'));
  if (decision.kind !== 'position' && (decision.move.x !== a.move[0] || decision.move.y !== a.move[1])) {
    parts.push(row('Played', `${cellText(decision.move)}: not the analysis's move!`, 'played'));
  }
  parts.push(row('Score', scoreText(a.score), 'score'));
  const reasonCells = a.reasonCells.map((c) => cellText(cellOf(c))).join(' ');
  parts.push(row('Reason', reasonText(a.reason, reasonCells), 'reason'));
  parts.push(row('Work', `${a.nodes} nodes, ${a.milliseconds.toFixed(0)} ms`, 'work'));
  parts.push('</dl>');
  if (a.forbiddenLeftOut) {
    parts.push('<p class="quiet" data-field="left-out">Ostrel as designed does not know renju: black\'s forbidden cells are left out of its advice.</p>');
  }

  parts.push('<table class="candidates"><caption>Candidates in the engine\'s order</caption>');
  parts.push('<thead><tr><th>#</th><th>cell</th><th>point score</th><th>value</th></tr></thead><tbody>');
  a.candidates.forEach((c, i) => {
    const cell = cellOf(c.cell);
    const chosen = cell.x === a.move[0] && cell.y === a.move[1] ? ' class="chosen"' : '';
    const label = `candidate ${i + 1}: ${cellText(cell)}, point score ${c.pointScore}, value ${scoreText(c.value)}`;
    parts.push(
      `<tr${chosen} data-cell="${cell.x},${cell.y}" aria-label="${label}"><td>${i + 1}</td><td>${cellText(cell)}</td>` +
        `<td class="num">${c.pointScore}</td><td class="num">${scoreText(c.value)}</td></tr>`,
    );
  });
  parts.push('</tbody></table>');

  const line = a.line
    .map((c, i) => `<li data-cell="${c[0]},${c[1]}" aria-label="line move ${i + 1}: ${cellText(cellOf(c))}">${cellText(cellOf(c))}</li>`)
    .join('');
  const forced = a.lineEndsForced ? '<p class="quiet">The last move of the line is forced.</p>' : '';
  parts.push(`<p class="line-title">Expected line (${a.line.length} ${a.line.length === 1 ? 'move' : 'moves'})</p><ol class="line">${line}</ol>${forced}`);
  return parts.join('');
}

// The cells the panel can mark, in reading order: candidates, then the
// line. One of them at a time is in the tab order (the first, or the last
// one focused); the arrow keys, Home and End move between them.
function markable(element) {
  return [...element.querySelectorAll('[data-cell]')];
}

function cellOfItem(item) {
  const [x, y] = item.dataset.cell.split(',').map(Number);
  return { x, y };
}

const KEY_STEPS = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 };

export function createPanel(element, onHover) {
  element.addEventListener('mouseover', (event) => {
    const target = event.target.closest('[data-cell]');
    if (!target || !element.contains(target)) return;
    onHover(cellOfItem(target));
  });
  element.addEventListener('mouseleave', () => onHover(null));
  element.addEventListener('mouseout', (event) => {
    if (!event.relatedTarget || !event.relatedTarget.closest || !event.relatedTarget.closest('[data-cell]')) {
      onHover(null);
    }
  });
  element.addEventListener('focusin', (event) => {
    const target = event.target.closest('[data-cell]');
    if (!target) return;
    for (const item of markable(element)) item.tabIndex = item === target ? 0 : -1;
    onHover(cellOfItem(target));
  });
  element.addEventListener('focusout', (event) => {
    if (!event.relatedTarget || !element.contains(event.relatedTarget)) onHover(null);
  });
  element.addEventListener('keydown', (event) => {
    const target = event.target.closest('[data-cell]');
    if (!target) return;
    const items = markable(element);
    const at = items.indexOf(target);
    let next = -1;
    if (KEY_STEPS[event.key]) next = Math.min(items.length - 1, Math.max(0, at + KEY_STEPS[event.key]));
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = items.length - 1;
    if (next < 0) return;
    event.preventDefault();
    items[next].focus();
  });
  return {
    // size: the board's, for the cells' names.
    render(decision, size) {
      element.innerHTML = markup(decision, size);
      markable(element).forEach((item, i) => {
        item.tabIndex = i === 0 ? 0 : -1;
      });
    },
  };
}
