// The page in a real headless Chromium: whole games clicked out cell by
// cell with every engine reply checked against the native engine, the
// study panel against ostrel-analyse, undo, new game, board sizes, records,
// links, the keyboard, players' notation, the layout on laptop and phone
// screens and the colours' contrast. Also measures the engine in
// the browser and the bytes the page loads (reported, not asserted).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  webDir, startServer, launchBrowser, startNativeEngine, nativeBoardReply, runAnalyser, parseReport,
} from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// ---------------------------------------------------------------------------
// Driving the page

async function openPage(hash = '', options = {}) {
  const page = await browser.context.newPage();
  if (options.viewport) await page.setViewportSize(options.viewport);
  if (options.colorScheme) await page.emulateMedia({ colorScheme: options.colorScheme });
  const errors = [];
  const foreign = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith(server.origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:')) foreign.push(url);
  });
  await page.goto(`${server.origin}/${hash}`);
  await page.waitForSelector('body[data-engine="ready"]');
  await settled(page);
  return { page, errors, foreign };
}

// Waits until the engine has answered and the panel's analysis is in.
async function settled(page) {
  await page.waitForFunction(() => {
    const { state, analysis, asking } = document.body.dataset;
    return state !== 'thinking' && state !== 'loading' && analysis !== 'pending' && asking === undefined;
  });
}

// A cell as players name it: the column's letter, then the row counted
// from the bottom of the board (the page draws y = 0 at the top). The
// engine's x,y pairs in a text (the analyser's report) renamed so.
function nameOf(x, y, size) {
  return `${String.fromCharCode(97 + x)}${size - y}`;
}

function named(text, size) {
  return text.replace(/(\d+),(\d+)/g, (_, x, y) => nameOf(Number(x), Number(y), size));
}

// Opens a shared position that waits for the person, and lets the engine
// move on it (Play on).
async function playOn(page) {
  await page.click('#play-on');
  await settled(page);
}

async function stones(page) {
  return page.$$eval('#board [data-stone]', (els) => els.map((e) => e.dataset.stone.split(',').map(Number)));
}

async function status(page) {
  return page.evaluate(() => ({ state: document.body.dataset.state, text: document.getElementById('status').textContent }));
}

async function lastSent(page) {
  return page.evaluate(() => window.ostrelPage.log[window.ostrelPage.log.length - 1].sent);
}

async function clickCell(page, x, y) {
  await page.click(`#board [data-x="${x}"][data-y="${y}"]`);
  await settled(page);
}

// A choice that starts a new game asks first in the middle of one: yes.
async function choose(page, select, value) {
  await page.selectOption(select, value);
  if (await page.isVisible('#confirm')) {
    await page.click('#confirm-yes');
    await settled(page);
  }
}

async function newGame(page, size, colour) {
  await choose(page, '#size', String(size));
  await choose(page, '#colour', colour);
  await page.click('#new');
  await settled(page);
}

// The person's moves come from the native engine playing the person's
// side, so the games are real ones that go on for a while: either one
// process following the game by BEGIN and TURN, or, for other games, a
// fresh process asked by BOARD on the whole position (a deeper search).
async function personBrain(size, style) {
  if (style === 'board') {
    return {
      async move(_engineMove, played) {
        const reply = await nativeBoardReply(size, played, played.length % 2 === 0);
        assert.match(reply, /^\d+,\d+$/, `the person's engine answered ${reply}`);
        return reply.split(',').map(Number);
      },
      close() {},
    };
  }
  const engine = startNativeEngine();
  await engine.greeting;
  assert.deepEqual(await engine.send([`START ${size}`]), ['OK']);
  return {
    async move(engineMove) {
      const [reply] = await engine.send([engineMove ? `TURN ${engineMove.join(',')}` : 'BEGIN']);
      assert.match(reply, /^\d+,\d+$/, `the person's engine answered ${reply}`);
      return reply.split(',').map(Number);
    },
    close: () => engine.close(),
  };
}

// The native engine, sent the commands a manager would send for the same
// game.
async function nativeMirror() {
  const engine = startNativeEngine();
  await engine.greeting;
  return {
    async start(size) {
      assert.deepEqual(await engine.send([`START ${size}`]), ['OK']);
    },
    async begin() {
      return (await engine.send(['BEGIN']))[0];
    },
    async turn(x, y) {
      return (await engine.send([`TURN ${x},${y}`]))[0];
    },
    async board(size, moves, engineIsBlack) {
      await this.start(size);
      const lines = ['BOARD'];
      moves.forEach(([x, y], i) => lines.push(`${x},${y},${(i % 2 === 0) === engineIsBlack ? 1 : 2}`));
      lines.push('DONE');
      return (await engine.send(lines))[0];
    },
    close: () => engine.close(),
  };
}

// The panel against ostrel-analyse on the position before the engine's
// last move, with the command's settings.
async function checkPanel(page, size, movesBefore, command) {
  const panel = await page.evaluate(() => {
    const field = (name) => document.querySelector(`#panel-body [data-field="${name}"]`)?.textContent ?? null;
    return {
      command: field('command'),
      move: field('move'),
      score: field('score'),
      reason: field('reason'),
      played: field('played'),
      candidates: [...document.querySelectorAll('#panel-body table.candidates tbody tr')].map((tr) =>
        [...tr.querySelectorAll('td')].map((td) => td.textContent)),
      line: [...document.querySelectorAll('#panel-body ol.line li')].map((li) => li.textContent).join(' '),
    };
  });
  const report = parseReport(runAnalyser(size, movesBefore, command), size);
  const label = `${command} after ${JSON.stringify(movesBefore)}`;
  assert.equal(panel.command, `${command}: depth ${report.depth}, width ${report.width}`, label);
  assert.equal(panel.move, named(report.move, size), label);
  assert.equal(panel.played, null, label);  // shown only when the move differs
  assert.equal(parseInt(panel.score, 10), report.score, label);
  assert.equal(panel.reason, named(report.reasonText, size), label);
  assert.deepEqual(
    panel.candidates.map(([, cell, point, value]) => ({
      cell, pointScore: Number(point), value: parseInt(value, 10),
    })),
    report.candidates.map((c) => ({ ...c, cell: nameOf(c.cell[0], c.cell[1], size) })),
    label,
  );
  assert.equal(panel.line, named(report.line, size), label);
  return report;
}

// Plays a whole game by clicking: every engine move must be the native
// engine's reply, sent as the manager would send it, and the panel must
// agree with ostrel-analyse.
async function playWholeGame(size, colour, style = 'turn') {
  const { page, errors, foreign } = await openPage();
  await newGame(page, size, colour);
  const native = await nativeMirror();
  await native.start(size);
  const brain = await personBrain(size, style);
  const played = [];
  if (colour === 'white') {
    const reply = await native.begin();
    assert.deepEqual(await lastSent(page), [`START ${size}`, 'BEGIN']);
    assert.deepEqual(await stones(page), [reply.split(',').map(Number)]);
    played.push(reply.split(',').map(Number));
    assert.match(await page.textContent('#panel-body'), /without searching/);
  }
  let engineMoves = 0;
  for (let turn = 0; turn < size * size; turn++) {
    if ((await status(page)).state === 'over') break;
    const [x, y] = await brain.move(played.at(-1), played);
    await clickCell(page, x, y);
    played.push([x, y]);
    const now = await stones(page);
    if ((await status(page)).state === 'over' && now.length === played.length) break;
    const reply = await native.turn(x, y);
    const expectedSent = played.length === 1 ? [`START ${size}`, `TURN ${x},${y}`] : [`TURN ${x},${y}`];
    assert.deepEqual(await lastSent(page), expectedSent);
    assert.equal(now.length, played.length + 1, `the engine answered move ${played.length}`);
    assert.equal(now[now.length - 1].join(','), reply, `engine reply to ${x},${y}`);
    await checkPanel(page, size, played, 'TURN');
    played.push(reply.split(',').map(Number));
    engineMoves++;
  }
  native.close();
  brain.close();
  await page.check('#numbers');
  await page.screenshot({ path: path.join(webDir, `screenshot-game-${size}-${colour}.png`) });
  const end = await status(page);
  assert.equal(end.state, 'over', 'the game ended');
  assert.equal((await stones(page)).length, played.length);
  if (/Draw/.test(end.text)) {
    assert.equal(played.length, size * size);
    assert.equal(await page.locator('#board .five-line').count(), 0);
  } else {
    assert.match(end.text, /Five in a row/);
    // The five is drawn across the winning stones.
    assert.equal(await page.locator('#board .five-line').count(), 1);
    assert.ok((await page.locator('#board .stone.in-five').count()) >= 5);
  }
  // Nothing more can be played.
  const empty = await page.$$eval('#board [data-x]', (els) => els.length);
  if (played.length < empty) {
    const taken = new Set(played.map((m) => m.join(',')));
    const free = [...Array(size * size).keys()].map((i) => [i % size, Math.floor(i / size)]).find((c) => !taken.has(c.join(',')));
    await page.click(`#board [data-x="${free[0]}"][data-y="${free[1]}"]`);
    assert.equal((await stones(page)).length, played.length);
  }
  assert.deepEqual(errors, []);
  assert.deepEqual(foreign, []);
  await page.close();
  return { played, engineMoves, end: end.text };
}

// ---------------------------------------------------------------------------

describe('the page in Chromium', () => {
  const games = [[15, 'black', 'turn'], [20, 'white', 'turn'], [15, 'white', 'board'], [20, 'black', 'board']];
  for (const [size, colour, style] of games) {
    it(`plays a whole game on ${size}x${size} as ${colour}, every reply the native one`, async (t) => {
      const { played, engineMoves, end } = await playWholeGame(size, colour, style);
      assert.ok(engineMoves >= 8, `${played.length} moves`);
      t.diagnostic(`${played.length} moves, ${engineMoves} engine replies checked; ${end}`);
    });
  }

  it('plays 5x5 games to a full-board draw, the last stone the person\'s or the engine\'s', async (t) => {
    for (const colour of ['black', 'white']) {
      const { played, end } = await playWholeGame(5, colour);
      assert.match(end, /Draw: the board is full/);
      t.diagnostic(`as ${colour}: ${played.length} moves; ${end}`);
    }
  });

  it('undo takes back the last pair; the engine then gets the position by BOARD', async () => {
    const { page, errors } = await openPage('#size=15&you=black&moves=');
    const native = await nativeMirror();
    await native.start(15);
    const played = [];
    for (const [x, y] of [[7, 7], [6, 6], [8, 5]]) {
      await clickCell(page, x, y);
      played.push([x, y], (await stones(page)).at(-1));
      assert.equal((await native.turn(x, y)), played.at(-1).join(','));
    }
    await page.click('#undo');
    await settled(page);
    played.splice(-2);
    assert.deepEqual(await stones(page), played);
    assert.match(await page.evaluate(() => location.hash), new RegExp(`moves=${played.map((m) => m.join(',')).join(';')}$`));
    // The panel shows the decision of the engine's last move still on the
    // board, not one taken back.
    const before = played.slice(0, -1);
    await checkPanel(page, 15, before, 'TURN');

    await clickCell(page, 9, 9);
    played.push([9, 9]);
    const reply = await native.board(15, played, false);
    const sent = await lastSent(page);
    assert.deepEqual(sent.slice(0, 2), ['START 15', 'BOARD']);
    assert.equal(sent.at(-1), 'DONE');
    assert.equal((await stones(page)).at(-1).join(','), reply);
    await checkPanel(page, 15, played, 'BOARD');
    native.close();
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Ostrel Strong answers from the same worker: the person picks it and its
  // think time, the engine restarts as Ostrel Strong, and each move request
  // carries the think time as the manager's turn clock.
  async function chooseStrong(page, thinkMs) {
    await page.selectOption('#opponent', 'strong');
    await page.selectOption('#think', String(thinkMs));
  }

  it('plays against Ostrel Strong chosen in the page, with its think time', async () => {
    const { page, errors } = await openPage('#size=15&you=black&moves=');
    assert.equal(await page.isDisabled('#think'), true);
    await chooseStrong(page, 300);
    assert.equal(await page.isDisabled('#think'), false);
    const played = [];
    // The person's moves: the first free cell of each pair.
    for (const choices of [[[7, 7]], [[8, 6], [6, 6], [9, 9]], [[6, 8], [8, 8], [4, 4]]]) {
      const [x, y] = choices.find(([cx, cy]) => !played.some(([px, py]) => px === cx && py === cy));
      await clickCell(page, x, y);
      const now = await stones(page);
      played.push([x, y]);
      assert.equal(now.length, played.length + 1);
      assert.deepEqual(now.slice(0, -1), played);
      const reply = now.at(-1);
      assert.ok(reply[0] >= 0 && reply[0] < 15 && reply[1] >= 0 && reply[1] < 15, String(reply));
      assert.ok(!played.some(([px, py]) => px === reply[0] && py === reply[1]), String(reply));
      played.push(reply);
      assert.ok((await lastSent(page)).includes('INFO timeout_turn 300'), JSON.stringify(await lastSent(page)));
      assert.equal((await status(page)).state, 'your-turn');
    }
    assert.match(await page.textContent('#panel-body'), /Ostrel Strong \(white\)/);
    await page.screenshot({ path: path.join(webDir, 'screenshot-strong.png') });
    const about = await page.evaluate(async () => {
      const w = new Worker('worker.js');
      return new Promise((resolve) => {
        w.onmessage = (e) => {
          if (e.data.type === 'ready') w.postMessage({ id: 1, type: 'engine', strong: true });
          else if (e.data.id === 1) w.postMessage({ id: 2, type: 'protocol', text: 'ABOUT\n' });
          else if (e.data.id === 2) { w.terminate(); resolve(e.data.lines); }
        };
      });
    });
    assert.match(about.join('\n'), /name="Ostrel Strong"/);
    // Back to Ostrel as designed: the next reply is the native engine's own
    // on the whole position, set up afresh.
    await page.selectOption('#opponent', 'design');
    const [x, y] = [[5, 9], [9, 5], [3, 11]].find(([cx, cy]) => !played.some(([px, py]) => px === cx && py === cy));
    await clickCell(page, x, y);
    played.push([x, y]);
    const native = await nativeMirror();
    const reply = await native.board(15, played, false);
    native.close();
    assert.deepEqual((await lastSent(page)).slice(0, 2), ['START 15', 'BOARD']);
    assert.equal((await stones(page)).at(-1).join(','), reply);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Set-up positions, the person to move: after the click Ostrel Strong
  // must block the four or complete its own five.
  const strongMusts = [
    ['blocks a four', '3,7;2,7;4,7;11,11;5,7;12,12', [6, 7], [[7, 7]], 'your-turn'],
    ['completes its open four', '3,7;10,10;3,9;11,11;5,3;12,12;1,13;13,13', [0, 0], [[9, 9], [14, 14]], 'over'],
  ];
  for (const [name, moves, click, answers, end] of strongMusts) {
    it(`Ostrel Strong ${name}`, async () => {
      const { page, errors } = await openPage(`#size=15&you=black&moves=${moves}`);
      await chooseStrong(page, 300);
      await clickCell(page, ...click);
      const reply = (await stones(page)).at(-1);
      assert.ok(answers.some((a) => a.join(',') === reply.join(',')), `${reply} not one of ${JSON.stringify(answers)}`);
      assert.equal((await status(page)).state, end);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  // The rules: Ostrel Strong's alone, each judged by the page as it is
  // played. Positions come in links, black to move: `blacks` and `whites`
  // played in turn, black first.
  const movesText = (blacks, whites) => blacks.flatMap((b, i) => [b, whites[i]]).map((m) => m.join(',')).join(';');

  it('the rule is chosen for Ostrel Strong only, and choosing one starts a game under it', async () => {
    const { page, errors } = await openPage('#size=15&you=black&moves=7,7;8,8');
    assert.equal(await page.isDisabled('#rule'), true);
    assert.equal(await page.inputValue('#rule'), 'freestyle');
    assert.match(await page.getAttribute('#rule', 'title'), /freestyle only/);
    await chooseStrong(page, 300);
    assert.equal(await page.isDisabled('#rule'), false);
    assert.equal((await stones(page)).length, 2, 'choosing the opponent keeps the game');
    await choose(page, '#rule', 'renju');
    await settled(page);
    assert.deepEqual(await stones(page), []);
    assert.match(await page.evaluate(() => location.hash), /^#size=15&you=black&opponent=strong&think=300&rule=renju&moves=$/);
    await clickCell(page, 7, 7);
    const sent = await lastSent(page);
    assert.deepEqual(sent.filter((l) => l.startsWith('INFO')), ['INFO timeout_turn 300', 'INFO rule 4']);
    assert.equal((await stones(page)).length, 2);
    // Back to Ostrel as designed: a freestyle game, the rule shown and locked.
    await choose(page, '#opponent', 'design');
    await settled(page);
    assert.equal(await page.inputValue('#rule'), 'freestyle');
    assert.equal(await page.isDisabled('#rule'), true);
    assert.deepEqual(await stones(page), []);
    assert.match(await page.evaluate(() => location.hash), /^#size=15&you=black&opponent=ostrel&think=300&moves=$/);
    await clickCell(page, 7, 7);
    assert.ok(!(await lastSent(page)).some((l) => l.startsWith('INFO')), JSON.stringify(await lastSent(page)));
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Black's (7,7) would make two open threes: forbidden under renju.
  const doubleThree = movesText([[5, 7], [6, 7], [7, 5], [7, 6]], [[0, 0], [14, 0], [0, 14], [14, 14]]);

  it('under renju black\'s forbidden cell is marked and refused; one played in a record loses, and the review says so', async () => {
    const { page, errors } = await openPage(`#size=15&you=black&rule=renju&moves=${doubleThree}`);
    assert.equal(await page.inputValue('#opponent'), 'strong');
    assert.equal(await page.inputValue('#rule'), 'renju');
    const marked = () => page.$$eval('#board [data-forbidden]', (els) => els.map((e) => e.dataset.forbidden));
    assert.ok((await marked()).includes('7,7'), JSON.stringify(await marked()));
    assert.ok(!(await marked()).includes('8,8'), JSON.stringify(await marked()));
    assert.equal(await page.getAttribute('#board [data-forbidden="7,7"]', 'aria-label'), 'h8 forbidden for black');
    await page.screenshot({ path: path.join(webDir, 'screenshot-renju-forbidden.png') });
    await clickCell(page, 7, 7);
    assert.equal((await stones(page)).length, 8);
    assert.deepEqual(await status(page), {
      state: 'your-turn', text: 'h8 is forbidden for black under renju: play another cell.',
    });
    // The keyboard's cursor starts at the centre, 7,7: announced as
    // forbidden, and Enter plays nothing there either.
    await page.focus('#board');
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.textContent('#cursor-cell'), 'h8: empty, forbidden for black');
    await page.keyboard.press('Enter');
    assert.equal((await stones(page)).length, 8);
    // A cell that is not forbidden plays, and Ostrel Strong answers under renju.
    await clickCell(page, 8, 8);
    assert.equal((await stones(page)).length, 10);
    assert.ok((await lastSent(page)).includes('INFO rule 4'));
    assert.equal((await status(page)).state, 'your-turn');

    // The record of a game where black played 7,7: white has won, told by
    // colour as the game is not the person's.
    await page.click('.records summary');
    await page.fill('#record', `START 15\n${doubleThree.split(';').join('\n')}\n7,7\n`);
    await page.click('#import');
    await settled(page);
    assert.deepEqual(await status(page), {
      state: 'over', text: 'Black played a forbidden move at h8 under renju: white wins.',
    });
    assert.deepEqual(await marked(), []);
    await page.click('#board [data-x="9"][data-y="9"]');
    assert.equal((await stones(page)).length, 9);

    await page.click('#review-start');
    await page.waitForSelector('body[data-review="done"]');
    const verdicts = await page.$$eval('#graph [data-mark]', (els) => els.map((e) => [e.dataset.mark, Number(e.dataset.move)]));
    assert.deepEqual(verdicts.filter(([, move]) => move === 9), [['blunder', 9]]);
    assert.equal(await page.textContent('#review-body [data-field="verdict"]'), 'forbidden');
    assert.equal(await page.textContent('#review-body [data-field="class"]'), 'blunder');
    assert.match(await page.textContent('#review-body [data-note="design-freestyle"]'), /judges as freestyle/);
    // A variation from before the foul refuses the forbidden cell as play does.
    await page.click('#review-moves li[data-move="8"]');
    await page.click('#board [data-x="7"][data-y="7"]');
    await page.waitForFunction(() => /forbidden/.test(document.getElementById('variation-note').textContent));
    assert.equal(await page.textContent('#variation-note'), 'h8 is forbidden for black under renju: play another cell.');
    assert.equal((await stones(page)).length, 8);
    await page.click('#board [data-x="8"][data-y="8"]');
    await page.waitForFunction(() => document.querySelectorAll('#board [data-stone]').length === 9);
    assert.equal(await page.textContent('#variation-note'), 'A variation from move 8: 1 moves tried.');
    // White's cells are never forbidden, and the game's foul is no foul in
    // the variation: white's move plays at once.
    await page.click('#board [data-x="7"][data-y="7"]');
    assert.equal((await stones(page)).length, 10);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Black to move with two fours (rows 10 and 12, white at one end of
  // each): white can block only one. Row 7 holds a row that wins nothing
  // under the rule once (5,7) completes it.
  const spareWhites = [[10, 0], [12, 0], [14, 0], [10, 2], [12, 2], [14, 2], [10, 4], [12, 4], [14, 4], [12, 14], [14, 14]];
  const rowsThatPlayOn = [
    ['standard', 1, 'an overline', [2, 3, 4, 6, 7], []],
    ['caro', 8, 'a five blocked at both ends', [2, 3, 4, 6], [1, 7]],
    ['caro5', 9, 'a five blocked at both ends', [2, 3, 4, 6], [1, 7]],
    ['caro5', 9, 'an overline', [2, 3, 4, 6, 7], []],
  ];
  for (const [rule, bits, what, row, blockers] of rowsThatPlayOn) {
    it(`under ${rule} ${what} plays on, and a five then wins`, async () => {
      const blacks = [...row.map((x) => [x, 7]), ...[2, 3, 4, 5].flatMap((x) => [[x, 10], [x, 12]])];
      const whites = [...blockers.map((x) => [x, 7]), [1, 10], [1, 12]];
      whites.push(...spareWhites.slice(0, blacks.length - whites.length));
      const { page, errors } = await openPage(`#size=15&you=black&rule=${rule}&moves=${movesText(blacks, whites)}`);
      assert.equal(await page.inputValue('#rule'), rule);
      await page.selectOption('#think', '300');
      await clickCell(page, 5, 7);
      assert.equal((await stones(page)).length, blacks.length * 2 + 2, 'the engine answered');
      assert.equal((await status(page)).state, 'your-turn');
      assert.equal(await page.locator('#board .five-line').count(), 0);
      assert.ok((await lastSent(page)).includes(`INFO rule ${bits}`));
      const taken = new Set((await stones(page)).map((m) => m.join(',')));
      const [x, y] = [[6, 10], [6, 12]].find((c) => !taken.has(c.join(',')));
      await clickCell(page, x, y);
      assert.deepEqual(await status(page), { state: 'over', text: 'Five in a row: you win!' });
      assert.equal(await page.locator('#board .stone.in-five').count(), 5);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  // Under caro a six wins whatever its ends: here white holds both.
  it('under caro a six between the other side\'s stones wins', async () => {
    const blacks = [[2, 7], [3, 7], [4, 7], [6, 7], [7, 7]];
    const whites = [[1, 7], [8, 7], [10, 0], [12, 0], [14, 0]];
    const { page, errors } = await openPage(`#size=15&you=black&rule=caro&moves=${movesText(blacks, whites)}`);
    await clickCell(page, 5, 7);
    assert.deepEqual(await status(page), { state: 'over', text: 'Five in a row: you win!' });
    assert.equal(await page.locator('#board .stone.in-five').count(), 6);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // White ignores black's open three (move 6, a blunder); black then plays
  // elsewhere (move 7, the win by fours missed).
  const reviewedGame = '7,7;0,0;8,7;0,2;9,7;0,4;3,3;6,7';

  async function reviewShown(page) {
    return page.evaluate(() => ({
      at: document.getElementById('review-at').textContent,
      verdict: document.querySelector('#review-body [data-field="verdict"]')?.textContent ?? null,
      stones: document.querySelectorAll('#board [data-stone]').length,
      line: [...document.querySelectorAll('#board [data-line-cell]')].map((e) => e.dataset.lineCell),
    }));
  }

  it('reviews a game: progress, stepping by buttons and keys, the graph\'s marks and a click on it', async (t) => {
    const { page, errors } = await openPage(`#size=15&you=black&moves=${reviewedGame}`);
    assert.equal(await page.isVisible('#review-steps'), false);
    await page.click('#review-start');
    await page.waitForSelector('body[data-review="running"]');
    assert.match(await page.textContent('#review-body'), /Reviewing move \d of 8/);
    await page.waitForSelector('body[data-review="done"]');
    assert.match(await page.textContent('#review-body'), /All 8 moves reviewed/);
    assert.deepEqual(await reviewShown(page), { at: 'Move 8 of 8', verdict: 'plain', stones: 8, line: [] });

    // White's corner moves may be marked too, as the engine's scores fall;
    // the two the proofs decide are blunders whatever they are.
    const marks = await page.$$eval('#graph [data-mark]', (els) => els.map((e) => [e.dataset.mark, Number(e.dataset.move)]));
    assert.deepEqual(marks.filter(([, move]) => move >= 6 && move <= 7), [['blunder', 6], ['blunder', 7]]);
    assert.equal(await page.locator('#graph .eval').count(), 1);

    // A click on the graph's sixth column: the position after the blunder,
    // black's win by fours drawn on the board, its first move black's four.
    await page.click('#graph rect.hit[data-move="6"]');
    let shown = await reviewShown(page);
    assert.equal(shown.at, 'Move 6 of 8');
    assert.equal(shown.verdict, 'blunder');
    assert.equal(shown.stones, 6);
    assert.ok(['6,7', '10,7'].includes(shown.line[0]), JSON.stringify(shown.line));
    const body = await page.textContent('#review-body');
    assert.match(body, /Opponent wins by fours/);
    assert.match(body, /Ostrel Strong/);
    await page.screenshot({ path: path.join(webDir, 'screenshot-review.png') });

    await page.keyboard.press('ArrowRight');
    shown = await reviewShown(page);
    assert.deepEqual([shown.at, shown.verdict, shown.stones], ['Move 7 of 8', 'win missed', 7]);
    assert.match(await page.textContent('#review-body'), /Win by fours before.*\(missed\)/);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.equal((await reviewShown(page)).at, 'Move 5 of 8');
    await page.keyboard.press('Home');
    assert.deepEqual(await reviewShown(page), { at: 'Move 0 of 8', verdict: null, stones: 0, line: [] });
    assert.equal(await page.isDisabled('#review-prev'), true);
    await page.click('#review-next');
    assert.deepEqual(await reviewShown(page), { at: 'Move 1 of 8', verdict: 'plain', stones: 1, line: [] });
    await page.click('#review-last');
    assert.equal((await reviewShown(page)).at, 'Move 8 of 8');

    // Back to the game: the board is the game's again and takes moves.
    await page.click('#review-close');
    assert.equal(await page.isVisible('#review-steps'), false);
    await clickCell(page, 12, 12);
    assert.equal((await stones(page)).length, 10);
    t.diagnostic(`8 moves reviewed in ${Math.round(await page.evaluate(() => window.ostrelPage.lastReviewMs))} ms`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // White's 14,14 (move 10) lets black's open three on row 7 stand: a
  // blunder. Black's 7,12 (move 11) lets that win by fours go for a second
  // open three, a win all the same: an inaccuracy. Black then wins by five.
  const coachedGame = '7,7;0,0;8,7;14,0;7,10;0,14;7,11;12,2;9,7;14,14;7,12;6,7;7,9;7,8;7,13';

  it('a review classes the moves, lists them, draws the better move and a flat line for a won ending, '
    + 'and plays a variation from a reviewed position and back', async () => {
    const { page, errors } = await openPage(`#size=15&you=white&moves=${coachedGame}`);
    await page.click('#review-start');
    await page.waitForSelector('body[data-review="done"]', { timeout: 120000 });
    assert.match(await page.textContent('#review-body'), /All 15 moves reviewed/);

    // The move list: every move, each with its class; the marks of the two.
    const listed = await page.$$eval('#review-moves li', (els) => els.map((e) => [Number(e.dataset.move), e.dataset.class, e.textContent]));
    assert.equal(listed.length, 15);
    assert.deepEqual(listed[9].slice(0, 2), [10, 'blunder']);
    assert.match(listed[9][2], /\?\?$/);
    assert.deepEqual(listed[10].slice(0, 2), [11, 'inaccuracy']);
    assert.match(listed[10][2], /\?!$/);
    assert.ok(listed.every(([, c]) => ['best', 'good', 'inaccuracy', 'mistake', 'blunder'].includes(c)), JSON.stringify(listed));

    // Each side's summary counts what the list shows.
    const summary = await page.$$eval('#review-summary tbody tr', (rows) => rows.map((r) => ({
      side: r.dataset.side,
      counts: Object.fromEntries([...r.querySelectorAll('td[data-class]')].map((td) => [td.dataset.class, Number(td.textContent)])),
      accuracy: r.querySelector('td[data-accuracy]').textContent,
    })));
    for (const { side, counts, accuracy } of summary) {
      const own = listed.filter(([move]) => (move % 2 === 1) === (side === 'black'));
      for (const c of ['best', 'good', 'inaccuracy', 'mistake', 'blunder']) {
        assert.equal(counts[c], own.filter(([, cls]) => cls === c).length, `${side} ${c}`);
      }
      assert.match(accuracy, /^\d+\.\d%$/);
    }

    // The graph: a scale from 0 to 100%, move numbers, a legend; from the
    // blunder on black's win is proved, and the line lies flat at the top.
    assert.deepEqual(await page.$$eval('#graph [data-tick]', (els) => els.map((e) => e.textContent)), ['0%', '25%', '50%', '75%', '100%']);
    assert.deepEqual(await page.$$eval('#graph [data-move-tick]', (els) => els.map((e) => e.textContent)), ['0', '5', '10', '15']);
    assert.match(await page.textContent('#graph-legend'), /winning chance.*inaccuracy/);
    const { points, top } = await page.evaluate(() => ({
      points: document.querySelector('#graph .eval').getAttribute('points').split(' ').map((p) => Number(p.split(',')[1])),
      top: Number(document.querySelector('#graph [data-tick="100"]').getAttribute('y')) - 3,
    }));
    assert.equal(points.length, 16);
    assert.deepEqual(points.slice(10), Array(6).fill(top));

    // A click on the list shows the blunder: its class, the better move on the board.
    await page.click('#review-moves li[data-move="10"]');
    assert.equal(await page.textContent('#review-at'), 'Move 10 of 15');
    assert.equal(await page.textContent('#review-body [data-field="class"]'), 'blunder');
    const better = await page.$$eval('#board [data-better]', (els) => els.map((e) => e.dataset.better));
    assert.equal(better.length, 1);
    assert.ok(['6,7', '10,7'].includes(better[0]), better[0]);
    assert.match(await page.textContent('#review-body [data-field="position"]'), /^Black wins/);

    // A variation from here: either side's moves in turn, then back.
    assert.equal(await page.isVisible('#variation-back'), false);
    await clickCell(page, 10, 7);
    assert.equal((await stones(page)).length, 11);
    assert.equal(await page.isVisible('#variation-back'), true);
    await clickCell(page, 3, 3);
    const tried = await stones(page);
    assert.equal(tried.length, 12);
    assert.equal(await page.locator('#board [data-better]').count(), 0);
    await page.click('#variation-back');
    assert.equal((await stones(page)).length, 10);
    assert.equal(await page.isVisible('#variation-back'), false);
    assert.equal(await page.textContent('#review-at'), 'Move 10 of 15');

    await page.click('#review-moves li[data-move="11"]');
    assert.equal(await page.textContent('#review-body [data-field="class"]'), 'inaccuracy');
    assert.match(await page.textContent('#review-body [data-field="verdict"]'), /win missed/);
    await page.screenshot({ path: path.join(webDir, 'screenshot-review-coach.png') });
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a new game stops a review under way', async () => {
    const { page, errors } = await openPage(`#size=15&you=black&moves=${reviewedGame}`);
    await page.click('#review-start');
    await page.waitForSelector('body[data-review="running"]');
    await page.click('#new');
    await settled(page);
    assert.equal(await page.evaluate(() => document.body.dataset.review), 'off');
    assert.deepEqual(await stones(page), []);
    // The engine still answers the new game at once: at most the one
    // review request in flight is ahead of it.
    await clickCell(page, 7, 7);
    assert.equal((await stones(page)).length, 2);
    assert.equal(await page.evaluate(() => document.body.dataset.review), 'off');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('new game clears the board; a size change redraws it', async () => {
    const { page } = await openPage('#size=15&you=black&moves=7,7;8,8;7,8;7,6');
    assert.equal(await page.locator('#board [data-x]').count(), 225);
    await newGame(page, 15, 'black');
    assert.deepEqual(await stones(page), []);
    assert.equal((await status(page)).state, 'your-turn');
    assert.match(await page.evaluate(() => location.hash), /size=15&you=black&opponent=ostrel&think=1000&moves=$/);
    assert.match(await page.textContent('#panel-body'), /No engine move yet/);

    // Choosing a size starts a game on it at once.
    await page.selectOption('#size', '9');
    await settled(page);
    assert.equal(await page.locator('#board [data-x]').count(), 81);
    assert.match(await page.evaluate(() => location.hash), /size=9&you=black&opponent=ostrel&think=1000&moves=$/);
    const native = await nativeMirror();
    await native.start(9);
    await clickCell(page, 4, 4);
    assert.deepEqual(await lastSent(page), ['START 9', 'TURN 4,4']);
    assert.equal((await stones(page)).at(-1).join(','), await native.turn(4, 4));
    native.close();
    await page.close();
  });

  it('a malformed or illegal record is refused and the game is untouched', async () => {
    const { page } = await openPage('#size=15&you=black&moves=7,7;8,8');
    const before = await stones(page);
    const hash = await page.evaluate(() => location.hash);
    await page.click('.records summary');
    const bad = [
      ['Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n8,8,0\r\n', /line 3: move 2 .*taken/],
      ['Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n99,1,0\r\n', /line 3: move 2 .*off the 15x15 board/],
      ['Piskvorky 30x30, 11:11, 0\r\n', /board size 30/],
      ['7,7\nhello\n', /line 2: "hello" is not a move/],
    ];
    for (const [text, message] of bad) {
      await page.fill('#record', text);
      await page.click('#import');
      const shown = await page.textContent('#record-message');
      assert.match(shown, /^Not imported: /);
      assert.match(shown, message);
      assert.match(shown, /unchanged/);
      assert.deepEqual(await stones(page), before);
      assert.equal(await page.evaluate(() => location.hash), hash);
    }
    // The same through the file chooser.
    await page.setInputFiles('#import-file', {
      name: 'broken.psq', mimeType: 'text/plain', buffer: Buffer.from('Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n0,3,0\r\n'),
    });
    await page.waitForFunction(() => /line 3/.test(document.getElementById('record-message').textContent));
    assert.match(await page.textContent('#record-message'), /^Not imported: line 3: move 2 \(-1,2\) is off the 15x15 board/);
    assert.deepEqual(await stones(page), before);
    await page.close();
  });

  it('a .psq record exports and imports; the engine moves on it by BOARD', async () => {
    const { page } = await openPage('#size=15&you=black&moves=7,7;8,8;7,8;7,6');
    await page.click('.records summary');
    const expectedPsq = 'Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n9,9,0\r\n8,9,0\r\n8,7,0\r\n';
    // The saved file keeps the CR LF line ends; a text box shows LF.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-psq')]);
    assert.equal(download.suggestedFilename(), 'ostrel-15x15.psq');
    assert.equal(fs.readFileSync(await download.path(), 'latin1'), expectedPsq);
    await page.click('#export-psq');
    assert.equal(await page.inputValue('#record'), expectedPsq.replace(/\r\n/g, '\n'));
    // A record of another game, black to move (the engine plays white):
    // the person is to move, so the engine waits.
    const record = 'Piskvorky 15x15, 11:11, 0\r\n5,5,10\r\n6,6,20\r\n5,6,30\r\n6,5,40\r\nplayer1\r\nplayer2\r\n0\r\n';
    await page.fill('#record', record);
    await page.click('#import');
    await settled(page);
    assert.match(await page.textContent('#record-message'), /Imported 4 moves on 15x15/);
    assert.deepEqual(await stones(page), [[4, 4], [5, 5], [4, 5], [5, 4]]);
    assert.equal((await status(page)).state, 'your-turn');
    // The same record with one more move: now the engine is to move.
    await page.fill('#record', record.replace('6,5,40\r\n', '6,5,40\r\n7,7,50\r\n'));
    await page.click('#import');
    await settled(page);
    const moves = [[4, 4], [5, 5], [4, 5], [5, 4], [6, 6]];
    const native = await nativeMirror();
    const reply = await native.board(15, moves, false);
    native.close();
    assert.deepEqual((await lastSent(page)).slice(0, 2), ['START 15', 'BOARD']);
    assert.equal((await stones(page)).at(-1).join(','), reply);
    await checkPanel(page, 15, moves, 'BOARD');
    // The move list reads back the same.
    await page.click('#export-list');
    assert.equal(await page.inputValue('#record'), ['START 15', ...moves.map((m) => m.join(',')), reply].join('\n') + '\n');
    await page.close();
  });

  it('a link opens the shared position as it is; the engine moves on it only on Play on', async () => {
    const moves = [[9, 9], [10, 10], [9, 10], [10, 9], [9, 11]];
    // A link as the page wrote them before it named the opponent: opened
    // as it is, and the address left as it was given.
    const hash = `#size=20&you=black&moves=${moves.map((m) => m.join(',')).join(';')}`;
    const { page, errors } = await openPage(hash);
    assert.equal(await page.locator('#board [data-x]').count(), 400);
    assert.deepEqual(await stones(page), moves);
    assert.deepEqual(await status(page), {
      state: 'held', text: 'Last move j9. Shared position, white to move: Ostrel moves when you press Play on.',
    });
    assert.equal(await page.evaluate(() => location.hash), hash);
    assert.equal(await page.evaluate(() => window.ostrelPage.log.length), 0);
    // Play on: the engine answers by BOARD, and the address holds the answer.
    await playOn(page);
    const native = await nativeMirror();
    const reply = await native.board(20, moves, false);
    native.close();
    const shown = await stones(page);
    assert.equal(shown.length, moves.length + 1);
    assert.equal(shown.at(-1).join(','), reply);
    assert.equal(await page.isVisible('#play-on'), false);
    const link = await page.evaluate(() => location.hash);
    assert.match(link, new RegExp(`^#size=20&you=black&opponent=ostrel&think=1000&moves=.*;${reply}$`));
    // A new tab with it shows the same stones and waits for the person.
    const second = await openPage(link);
    assert.deepEqual(await stones(second.page), shown);
    assert.equal((await status(second.page)).state, 'your-turn');
    assert.equal(await second.page.evaluate(() => window.ostrelPage.log.length), 0);
    assert.equal(await second.page.inputValue('#colour'), 'black');
    assert.deepEqual([...errors, ...second.errors], []);
    await Promise.all([page.close(), second.page.close()]);
  });

  it('a link carries the opponent, the think time and the rule, and the engine waits for the person', async () => {
    const hash = '#size=15&you=black&opponent=strong&think=300&rule=renju&moves=7,7;8,8;7,8';
    const { page, errors } = await openPage(hash);
    assert.deepEqual(
      [await page.inputValue('#opponent'), await page.inputValue('#think'), await page.inputValue('#rule')],
      ['strong', '300', 'renju'],
    );
    // Longer than Ostrel Strong's think time: no move comes, nothing is
    // asked of the engine, the address stays.
    await page.waitForTimeout(1500);
    assert.deepEqual(await stones(page), [[7, 7], [8, 8], [7, 8]]);
    assert.equal((await status(page)).state, 'held');
    assert.equal(await page.evaluate(() => window.ostrelPage.log.length), 0);
    assert.equal(await page.evaluate(() => location.hash), hash);
    await playOn(page);
    const sent = await lastSent(page);
    assert.deepEqual(sent.filter((l) => l.startsWith('INFO')), ['INFO timeout_turn 300', 'INFO rule 4']);
    assert.deepEqual(sent.slice(0, 1).concat(sent.slice(3, 4)), ['START 15', 'BOARD']);
    assert.equal((await stones(page)).length, 4);
    assert.equal((await status(page)).state, 'your-turn');
    assert.match(await page.evaluate(() => location.hash), /^#size=15&you=black&opponent=strong&think=300&rule=renju&moves=7,7;8,8;7,8;\d+,\d+$/);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a malformed link says what is wrong in the status line and keeps the game on the board', async () => {
    const { page, errors } = await openPage('#size=15&you=black&moves=7,7;8,8');
    const before = await stones(page);
    const broken = [
      ['#size=15&you=black&moves=7,7;7,7', /move 2 \(7,7\) is on a cell already taken/],
      ['#size=15&you=black&think=2000&moves=7,7', /think time "2000" is none of 300, 1000, 3000/],
      ['#size=15&you=black&opponent=ostrel&rule=renju&moves=', /opponent "ostrel" plays freestyle only, not renju/],
      ['#size=99&you=black&moves=', /board size 99 is not supported/],
    ];
    for (const [hash, reason] of broken) {
      await page.evaluate((h) => { location.hash = h; }, hash);
      await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent), reason.source);
      const shown = await status(page);
      assert.equal(shown.state, 'notice', hash);
      assert.match(shown.text, /^The link could not be opened: the link's .*\. The game on the board is kept\.$/, hash);
      assert.deepEqual(await stones(page), before, hash);
      // The address keeps the link, to be mended; the records stay closed.
      assert.equal(await page.evaluate(() => location.hash), hash);
      assert.equal(await page.evaluate(() => document.getElementById('records').open), false);
    }
    // The game goes on, and the address holds it again.
    await clickCell(page, 6, 6);
    assert.equal((await stones(page)).length, before.length + 2);
    assert.equal((await status(page)).state, 'your-turn');
    assert.match(await page.evaluate(() => location.hash), /^#size=15&you=black&opponent=ostrel&think=1000&moves=7,7;8,8;6,6;\d+,\d+$/);
    // Opened in a new tab: the empty game, and the link named at fault.
    const fresh = await openPage(broken[0][0]);
    assert.match((await status(fresh.page)).text, /^The link could not be opened: .*already taken/);
    assert.deepEqual(await stones(fresh.page), []);
    assert.equal(await fresh.page.evaluate(() => location.hash), broken[0][0]);
    await clickCell(fresh.page, 7, 7);
    assert.equal((await stones(fresh.page)).length, 2);
    assert.deepEqual([...errors, ...fresh.errors], []);
    await Promise.all([page.close(), fresh.page.close()]);
  });

  it('an imported game is announced by colour, not as the person\'s', async () => {
    const { page, errors } = await openPage('#size=15&you=black&moves=');
    await page.click('.records summary');
    // Black's five on the top row; white's on the second, black's stones
    // standing apart.
    const games = [
      ['0,0 0,1 1,0 1,1 2,0 2,1 3,0 3,1 4,0', 'Black wins by five.'],
      ['14,14 0,1 14,12 1,1 14,10 2,1 12,14 3,1 10,14 4,1', 'White wins by five.'],
    ];
    for (const [moves, text] of games) {
      await page.fill('#record', `START 15\n${moves.split(' ').join('\n')}\n`);
      await page.click('#import');
      await settled(page);
      assert.deepEqual(await status(page), { state: 'over', text });
    }
    // A game the person finishes on the board is theirs.
    await page.fill('#record', 'START 15\n0,0\n0,1\n1,0\n1,1\n2,0\n2,1\n3,0\n3,1\n');
    await page.click('#import');
    await settled(page);
    await clickCell(page, 4, 0);
    assert.deepEqual(await status(page), { state: 'over', text: 'Five in a row: you win!' });
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('New game stops Ostrel Strong\'s search at once', async (t) => {
    const { page, errors } = await openPage('#size=15&you=black&opponent=strong&think=3000&moves=');
    await page.click('#board [data-x="7"][data-y="7"]');
    await page.waitForFunction(() => document.body.dataset.state === 'thinking');
    const started = Date.now();
    await page.click('#new');
    assert.deepEqual(await stones(page), []);
    assert.equal((await status(page)).state, 'your-turn');
    // The next game's first move is answered without waiting out the 3 s
    // search: the engine is loaded afresh and thinks 0.3 s.
    await page.selectOption('#think', '300');
    await clickCell(page, 7, 7);
    const ms = Date.now() - started;
    assert.equal((await stones(page)).length, 2);
    // The stopped search never answered: the only exchange is the new one.
    const log = await page.evaluate(() => window.ostrelPage.log.map((e) => e.sent));
    assert.equal(log.length, 1, JSON.stringify(log));
    assert.ok(log[0].includes('INFO timeout_turn 300') && log[0].includes('TURN 7,7'), JSON.stringify(log));
    assert.ok(ms < 3000, `the new game's first reply came ${ms} ms after New game`);
    t.diagnostic(`the new game's first reply came ${ms} ms after New game, the old search stopped at 3 s think`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a change of size, colour, rule or opponent asks first in the middle of a game', async () => {
    const { page, errors } = await openPage('#size=15&you=black&moves=7,7;8,8');
    const hash = await page.evaluate(() => location.hash);
    const open = () => page.evaluate(() => document.getElementById('confirm').open);
    // No keeps the game and puts the choice back.
    await page.selectOption('#size', '9');
    assert.equal(await open(), true);
    assert.match(await page.textContent('#confirm-text'), /new game on 9×9\? The game on the board will be lost/);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'confirm-no');
    await page.click('#confirm-no');
    await settled(page);
    assert.equal(await open(), false);
    assert.equal((await stones(page)).length, 2);
    assert.equal(await page.inputValue('#size'), '15');
    assert.equal(await page.evaluate(() => location.hash), hash);
    // From the keyboard: Escape answers no; Yes is one Shift+Tab away.
    await page.selectOption('#colour', 'white');
    assert.match(await page.textContent('#confirm-text'), /as white/);
    await page.keyboard.press('Escape');
    await settled(page);
    assert.equal(await open(), false);
    assert.deepEqual([(await stones(page)).length, await page.inputValue('#colour')], [2, 'black']);
    await page.selectOption('#size', '9');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'confirm-yes');
    await page.keyboard.press('Enter');
    await settled(page);
    assert.equal(await page.locator('#board [data-x]').count(), 81);
    assert.deepEqual(await stones(page), []);
    // An empty board is no game to lose: the next size applies at once.
    await page.selectOption('#size', '11');
    assert.equal(await open(), false);
    assert.equal(await page.locator('#board [data-x]').count(), 121);
    // Under Ostrel Strong the rule asks too; Ostrel as designed under a
    // rule (it plays freestyle only) asks before it starts a freestyle game.
    await chooseStrong(page, 300);
    await clickCell(page, 5, 5);
    await page.selectOption('#rule', 'renju');
    assert.match(await page.textContent('#confirm-text'), /under renju\?/);
    await page.click('#confirm-no');
    await settled(page);
    assert.deepEqual([(await stones(page)).length, await page.inputValue('#rule')], [2, 'freestyle']);
    await page.selectOption('#rule', 'renju');
    await page.click('#confirm-yes');
    await settled(page);
    await clickCell(page, 5, 5);
    await page.selectOption('#opponent', 'design');
    assert.match(await page.textContent('#confirm-text'), /freestyle only/);
    await page.click('#confirm-no');
    await settled(page);
    assert.deepEqual(
      [(await stones(page)).length, await page.inputValue('#opponent'), await page.inputValue('#rule')],
      [2, 'strong', 'renju'],
    );
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('analyses the position on the board for the side to move on request', async () => {
    const moves = [[7, 7], [8, 8], [7, 8], [7, 6]];
    const { page } = await openPage(`#size=15&you=black&moves=${moves.map((m) => m.join(',')).join(';')}`);
    await page.click('#analyse');
    await settled(page);
    assert.match(await page.textContent('#panel-body .who'), /Analysis of the position, black to move/);
    await checkPanel(page, 15, moves, 'BOARD');
    // Playing on drops it for the engine's next decision.
    await clickCell(page, 6, 6);
    assert.match(await page.textContent('#panel-body .who'), /Move 6: Ostrel \(white\)/);
    await page.close();
  });

  // Ostrel Strong's view: its analysis lines and the evaluation bar as the
  // page shows them.
  async function strongLines(page) {
    return page.$$eval('#strong-body table.strong-lines tbody tr', (rows) => rows.map((tr) => ({
      cell: tr.dataset.cell,
      move: tr.querySelector('.line-move').textContent,
      evaluation: tr.querySelector('.line-eval').textContent,
    })));
  }

  async function evaluationBar(page) {
    return page.$eval('#eval-bar', (bar) => ({
      hidden: bar.hidden, black: bar.dataset.black, winner: bar.dataset.winner, text: bar.textContent.trim(),
    }));
  }

  // Black to move: white's closed four has one block; black's open three
  // wins by making an open four at either end.
  const strongCases = [
    {
      what: 'a four to block',
      moves: '2,3;3,3;7,7;4,3;7,8;5,3;12,12;6,3',
      best: ['7,3'],
      lines: 1,
      winner: '',
    },
    {
      what: 'an open four to make',
      moves: '4,7;0,0;5,7;0,14;6,7;14,0',
      best: ['3,7', '7,7'],
      lines: 3,
      winner: 'black',
    },
  ];
  for (const c of strongCases) {
    it(`Analyse position gives Ostrel Strong's best moves and its evaluation bar: ${c.what}`, async () => {
      const { page, errors } = await openPage(`#size=15&you=black&opponent=strong&think=300&moves=${c.moves}`);
      assert.equal((await evaluationBar(page)).text, 'No evaluation yet');
      await page.click('#analyse');
      await settled(page);
      const lines = await strongLines(page);
      assert.equal(lines.length, c.lines, JSON.stringify(lines));
      assert.ok(c.best.includes(lines[0].cell), `first line ${lines[0].cell}`);
      const [x, y] = lines[0].cell.split(',').map(Number);
      assert.equal(lines[0].move, nameOf(x, y, 15));
      assert.equal(new Set(lines.map((l) => l.cell)).size, lines.length, 'each line a different move');
      const bar = await evaluationBar(page);
      assert.equal(bar.hidden, false);
      assert.equal(bar.winner, c.winner);
      assert.equal(bar.text, lines[0].evaluation);
      if (c.winner === 'black') {
        assert.equal(bar.black, '100');
        assert.match(bar.text, /^Black wins in \d+$/);
      } else {
        assert.ok(Number(bar.black) > 0 && Number(bar.black) < 100, bar.black);
        assert.match(bar.text, /^Black \d+% · White \d+%$/);
      }
      // The design engine's analysis stays beside it.
      assert.match(await page.textContent('#panel-body .who'), /Analysis of the position, black to move/);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('after each of Ostrel Strong\'s moves the bar, its depth, speed and line; Show best line draws the line', async () => {
    const { page, errors } = await openPage('#size=15&you=black&opponent=strong&think=300&moves=7,7;8,8');
    await clickCell(page, 6, 6);
    const bar = await evaluationBar(page);
    assert.equal(bar.hidden, false);
    assert.ok(Number(bar.black) > 0 && Number(bar.black) < 100, JSON.stringify(bar));
    assert.match(await page.textContent('#strong-body .who'), /Move 4: Ostrel Strong \(white\)/);
    assert.ok(Number(await page.textContent('[data-field="strong-depth"]')) > 0);
    assert.match(await page.textContent('[data-field="strong-speed"]'), /^\d+ nodes in \d+ ms, \d+ k nodes\/s$/);
    // The line starts with the move the engine played.
    const line = (await page.textContent('[data-field="strong-line"]')).split(' ');
    const played = (await stones(page)).at(-1);
    assert.equal(line[0], nameOf(played[0], played[1], 15));
    const ghosts = () => page.$$eval('#board [data-line-cell]', (els) => els.map((e) => e.dataset.lineCell));
    assert.deepEqual(await ghosts(), []);
    await page.check('#best-line');
    const drawn = await ghosts();
    assert.equal(drawn.length, line.length - 1);
    assert.deepEqual(drawn.map((c) => { const [x, y] = c.split(',').map(Number); return nameOf(x, y, 15); }), line.slice(1));
    await page.uncheck('#best-line');
    assert.deepEqual(await ghosts(), []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('under renju no analysis advises black\'s forbidden cell', async () => {
    // Black's j8 (9,7) would make two open threes: the best move without
    // the rule, forbidden under it.
    const { page, errors } = await openPage('#size=15&you=black&rule=renju&moves=7,7;0,0;8,7;0,14;9,8;14,0;9,9;14,14');
    assert.equal(await page.getAttribute('#board [data-forbidden="9,7"]', 'aria-label'), 'j8 forbidden for black');
    await page.check('#heat');
    await page.check('#best-line');
    await page.click('#analyse');
    await settled(page);
    const lines = await strongLines(page);
    assert.equal(lines.length, 3);
    for (const l of lines) assert.notEqual(l.cell, '9,7');
    const panel = await page.evaluate(() => ({
      move: document.querySelector('#panel-body [data-field="move"]').textContent,
      candidates: [...document.querySelectorAll('#panel-body table.candidates tbody tr')].map((tr) => tr.dataset.cell),
      line: [...document.querySelectorAll('#panel-body ol.line li')].map((li) => li.dataset.cell),
      note: document.querySelector('#panel-body [data-field="left-out"]')?.textContent ?? null,
    }));
    assert.notEqual(panel.move, 'j8');
    assert.ok(panel.candidates.length > 0 && !panel.candidates.includes('9,7'), JSON.stringify(panel.candidates));
    assert.ok(!panel.line.includes('9,7'));
    assert.match(panel.note, /forbidden cells are left out/);
    assert.equal(await page.locator('#board .heat rect[x="311"][y="231"]').count(), 0);
    // The best line drawn starts on a cell black may play (white may play
    // j8 later in it).
    assert.notEqual(await page.getAttribute('#board [data-line="1"]', 'data-line-cell'), '9,7');
    // Its advice plays: the first line's cell is taken, not refused.
    const [x, y] = lines[0].cell.split(',').map(Number);
    await clickCell(page, x, y);
    assert.deepEqual((await stones(page)).slice(8, 9), [[x, y]]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('plays from the keyboard: arrow keys move the cursor, Enter plays', async () => {
    const { page } = await openPage('#size=15&you=black&moves=');
    await page.focus('#board');
    await page.keyboard.press('ArrowUp');      // the first arrow shows the cursor at the centre
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await settled(page);
    assert.deepEqual((await stones(page))[0], [9, 8]);
    assert.equal((await stones(page)).length, 2);
    await page.close();
  });

  it('announces the cell under the keyboard cursor to screen readers', async () => {
    const { page, errors } = await openPage('#size=15&you=black&moves=7,7;8,8');
    const region = await page.$eval('#cursor-cell', (el) => ({
      live: el.getAttribute('aria-live'),
      describes: document.getElementById('board').getAttribute('aria-describedby'),
    }));
    assert.deepEqual(region, { live: 'polite', describes: 'cursor-cell' });
    const announced = () => page.textContent('#cursor-cell');
    // Tab onto the board from the control before it, as a person would.
    await page.focus('#undo');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'board');
    // Cells as players name them: 7,7 is h8, rows counted from the bottom.
    const steps = [
      ['ArrowUp', 'h8: black stone, move 1'],     // the cursor appears at the centre
      ['ArrowRight', 'i8: empty'],
      ['ArrowDown', 'i7: white stone, move 2, the last move'],
      ['ArrowDown', 'i6: empty'],
      ['ArrowLeft', 'h6: empty'],
    ];
    for (const [key, text] of steps) {
      await page.keyboard.press(key);
      assert.equal(await announced(), text, key);
    }
    // Against the board's edge the cursor stays, and says where it is.
    for (let i = 0; i < 9; i++) await page.keyboard.press('ArrowLeft');
    assert.equal(await announced(), 'a6: empty');
    // Leaving the board hides the cursor and clears the announcement.
    await page.keyboard.press('Tab');
    assert.equal(await announced(), '');
    assert.equal(await page.locator('#board .cursor').count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('with the heat map on, the cursor announces the analyser\'s point score', async () => {
    const moves = [[7, 7], [8, 8], [7, 8], [7, 6], [8, 7]];
    const { page } = await openPage(`#size=15&you=black&moves=${moves.map((m) => m.join(',')).join(';')}`);
    await playOn(page);
    await page.check('#heat');
    const report = parseReport(runAnalyser(15, moves, 'BOARD'), 15);
    const taken = new Set([...(await stones(page)), ...await page.$$eval('#board [data-line-cell]',
      (els) => els.map((el) => el.dataset.lineCell.split(',').map(Number)))].map((c) => c.join(',')));
    await page.focus('#board');
    await page.keyboard.press('ArrowUp');
    // Walk left from the centre along row 7 to each free cell.
    let checked = 0;
    for (let x = 6; x >= 2; x--) {
      await page.keyboard.press('ArrowLeft');
      if (taken.has(`${x},7`)) continue;
      assert.equal(await page.textContent('#cursor-cell'), `${nameOf(x, 7, 15)}: empty, point score ${report.grid[x][7]}`);
      checked++;
    }
    assert.ok(checked >= 3, `${checked} free cells on the walk`);
    await page.close();
  });

  it('marks candidates and line moves from the keyboard as the mouse does', async () => {
    const moves = [[7, 7], [8, 8], [7, 8], [7, 6], [8, 7]];
    const { page } = await openPage(`#size=15&you=black&moves=${moves.map((m) => m.join(',')).join(';')}`);
    await playOn(page);
    const mark = () => page.$$eval('#board .mark', (els) => els.map((el) => {
      const corner = document.querySelector('#board [data-x="0"][data-y="0"]');
      return [
        Math.round((Number(el.getAttribute('x')) - 2 - Number(corner.getAttribute('x'))) / 32),
        Math.round((Number(el.getAttribute('y')) - 2 - Number(corner.getAttribute('y'))) / 32),
      ];
    }));
    const focused = () => page.evaluate(() => document.activeElement.dataset.cell || document.activeElement.id);
    const rows = await page.$$eval('#panel-body table.candidates tbody tr', (els) => els.map((el) => el.dataset.cell));
    const line = await page.$$eval('#panel-body ol.line li', (els) => els.map((el) => el.dataset.cell));
    assert.ok(rows.length >= 3 && line.length >= 2, `${rows.length} candidates, ${line.length} line moves`);
    assert.deepEqual(await mark(), []);
    // One Tab from the button before the panel lands on the first candidate.
    await page.focus('#analyse');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), rows[0]);
    assert.deepEqual(await mark(), [rows[0].split(',').map(Number)]);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(), rows[2]);
    assert.deepEqual(await mark(), [rows[2].split(',').map(Number)]);
    await page.keyboard.press('ArrowUp');
    assert.deepEqual(await mark(), [rows[1].split(',').map(Number)]);
    // End reaches the last move of the expected line, Home the first row.
    await page.keyboard.press('End');
    assert.equal(await focused(), line.at(-1));
    assert.deepEqual(await mark(), [line.at(-1).split(',').map(Number)]);
    await page.screenshot({ path: path.join(webDir, 'screenshot-keyboard-mark.png') });
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual(await mark(), [line.at(-2).split(',').map(Number)]);
    // The panel is one stop in the tab order: Tab leaves it and the mark
    // goes; Shift+Tab comes back to the item left.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => Boolean(document.activeElement.closest('#panel-body'))), false);
    assert.deepEqual(await mark(), []);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), line.at(-2));
    assert.deepEqual(await mark(), [line.at(-2).split(',').map(Number)]);
    await page.keyboard.press('Home');
    assert.equal(await focused(), rows[0]);
    // Screen readers hear what the row holds.
    assert.match(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
      new RegExp(`^candidate 1: ${named(rows[0], 15)}, point score \\d+, value -?\\d+`));
    await page.close();
  });

  it('hovering a candidate marks its cell; the heat map shows the point scores', async () => {
    const moves = [[7, 7], [8, 8], [7, 8], [7, 6], [8, 7]];
    const { page } = await openPage(`#size=15&you=black&moves=${moves.map((m) => m.join(',')).join(';')}`);
    await playOn(page);
    const shown = await stones(page);
    await page.check('#heat');
    await page.hover('#panel-body table.candidates tbody tr:nth-child(2)');
    const cell = await page.getAttribute('#panel-body table.candidates tbody tr:nth-child(2)', 'data-cell');
    const [mx, my] = cell.split(',').map(Number);
    const mark = await page.$eval('#board .mark', (el) => [Number(el.getAttribute('x')), Number(el.getAttribute('y'))]);
    const hit = await page.$eval(`#board [data-x="${mx}"][data-y="${my}"]`, (el) => [Number(el.getAttribute('x')), Number(el.getAttribute('y'))]);
    assert.deepEqual(mark, [hit[0] + 2, hit[1] + 2]);
    // Every coloured cell carries the analyser's point score for it, and
    // every empty cell with a positive score is coloured.
    const report = parseReport(runAnalyser(15, moves, 'BOARD'), 15);
    const heat = await page.$$eval('#board .heat rect', (els) => els.map((el) => ({
      x: Number(el.getAttribute('x')), y: Number(el.getAttribute('y')), score: Number(el.dataset.heat),
    })));
    const taken = new Set(shown.map((m) => m.join(',')));
    let expected = 0;
    for (let x = 0; x < 15; x++) {
      for (let y = 0; y < 15; y++) if (!taken.has(`${x},${y}`) && report.grid[x][y] > 0) expected++;
    }
    assert.equal(heat.length, expected);
    const corner = await page.$eval('#board [data-x="0"][data-y="0"]', (el) => [Number(el.getAttribute('x')), Number(el.getAttribute('y'))]);
    for (const h of heat) {
      const x = Math.round((h.x - 1 - corner[0]) / 32);
      const y = Math.round((h.y - 1 - corner[1]) / 32);
      assert.equal(h.score, report.grid[x][y], `${x},${y}`);
    }
    // The expected line beyond the move played, as numbered ghost stones.
    // The first move of the line is the stone just played.
    const ghosts = await page.$$eval('#board [data-line]', (els) => els.map((el) => `${el.dataset.line}:${el.dataset.lineCell}`));
    const lineCells = report.line.split(' ');
    assert.equal(lineCells[0], shown.at(-1).join(','));
    assert.deepEqual(ghosts, lineCells.slice(1).map((c, i) => `${i + 2}:${c}`));
    assert.ok(ghosts.length >= 1);
    await page.mouse.move(5, 5);
    await page.screenshot({ path: path.join(webDir, 'screenshot-heatmap.png') });
    await page.close();
  });

  it('fits a phone-sized screen and follows the dark colour setting', async () => {
    const { page } = await openPage('#size=20&you=black&moves=9,9;10,10;9,10', {
      viewport: { width: 390, height: 844 },
      colorScheme: 'dark',
    });
    await playOn(page);
    const sizes = await page.evaluate(() => ({
      scroll: document.documentElement.scrollWidth,
      inner: window.innerWidth,
      board: document.getElementById('board').getBoundingClientRect().width,
      background: getComputedStyle(document.body).backgroundColor,
    }));
    assert.ok(sizes.scroll <= sizes.inner, `no sideways scrolling: ${sizes.scroll} > ${sizes.inner}`);
    assert.ok(sizes.board >= 340, `the board uses the width: ${sizes.board}`);
    assert.equal(sizes.background, 'rgb(23, 24, 27)');
    // A tap plays as a click does.
    const box = await page.locator('#board [data-x="3"][data-y="3"]').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await settled(page);
    assert.deepEqual((await stones(page))[4], [3, 3]);
    await page.screenshot({ path: path.join(webDir, 'screenshot-phone-dark.png'), fullPage: true });
    await page.close();
  });

  it('names cells as players do: letters a to t for the columns, rows counted from the bottom', async () => {
    const { page, errors } = await openPage('#size=20&you=black&moves=');
    // The labels, in the order they are drawn across and down the board.
    const labels = await page.evaluate(() => {
      const read = (selector, axis) => [...document.querySelectorAll(selector)]
        .sort((a, b) => Number(a.getAttribute(axis)) - Number(b.getAttribute(axis)))
        .map((el) => ({ text: el.textContent, at: Number(el.getAttribute(axis)) }));
      return { columns: read('#board .labels .column', 'x'), rows: read('#board .labels .row', 'y') };
    });
    assert.equal(labels.columns.map((l) => l.text).join(''), 'abcdefghijklmnopqrst');
    assert.deepEqual(labels.rows.map((l) => l.text), Array.from({ length: 20 }, (_, i) => String(20 - i)));
    // Each label stands by its own column or row of cells: i over x = 8,
    // row 1 beside y = 19.
    const centre = (x, y) => page.$eval(`#board [data-x="${x}"][data-y="${y}"]`, (el) => [
      Number(el.getAttribute('x')) + Number(el.getAttribute('width')) / 2,
      Number(el.getAttribute('y')) + Number(el.getAttribute('height')) / 2,
    ]);
    assert.equal(labels.columns[8].at, (await centre(8, 0))[0]);
    assert.ok(Math.abs(labels.rows[19].at - (await centre(0, 19))[1]) <= 5, `row 1 at ${labels.rows[19].at}`);
    assert.equal(await page.textContent('#board [data-x="8"][data-y="19"] title'), 'i1');
    // The status line names the engine's answer to a click the same way.
    await clickCell(page, 9, 10);
    const [x, y] = (await stones(page)).at(-1);
    assert.equal((await status(page)).text, `Last move ${nameOf(x, y, 20)}. Your move (black).`);
    assert.equal(await page.textContent('#panel-body [data-field="move"]'), nameOf(x, y, 20));
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Whether a box lies wholly inside the viewport, as drawn without
  // scrolling (give or take the half pixel that layout rounds to).
  async function inView(page, selector) {
    return page.$eval(selector, (el) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.top >= -0.5 && r.left >= -0.5 && r.bottom <= innerHeight + 0.5 && r.right <= innerWidth + 0.5;
    });
  }

  const laptops = [[1280, 800, 'light'], [1366, 768, 'dark']];
  for (const [width, height, colorScheme] of laptops) {
    it(`shows the whole board, the status line and the controls at ${width}x${height} without scrolling`, async () => {
      // The widest controls: Ostrel Strong under standard on the largest board.
      const { page, errors } = await openPage('#size=20&you=black&opponent=strong&think=300&rule=standard&moves=', {
        viewport: { width, height }, colorScheme,
      });
      const parts = ['#status', '#board', '#size', '#colour', '#opponent', '#rule', '#think', '#new', '#undo', '#numbers'];
      const check = async (when) => {
        for (const selector of parts) assert.ok(await inView(page, selector), `${selector} in view ${when}`);
        const scroll = await page.evaluate(() => [document.documentElement.scrollHeight, document.documentElement.scrollWidth, scrollY]);
        assert.deepEqual(scroll, [height, width, 0], `nothing to scroll ${when}`);
      };
      await check('at first');
      // The board uses the height: at most the controls' and toggles' rows
      // and the header besides.
      const board = await page.locator('#board').boundingBox();
      assert.ok(board.height >= height - 220, `the board is ${board.height} px high`);
      // A click on the bottom row scrolls nothing away: the status line
      // says the engine's answer where it was.
      await clickCell(page, 0, 19);
      assert.equal((await stones(page)).length, 2);
      assert.match((await status(page)).text, /^Last move [a-t]\d+\. Your move \(black\)\.$/);
      await check('after a move on the bottom row');
      await page.screenshot({ path: path.join(webDir, `screenshot-${width}x${height}.png`) });
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('on a phone the review steps with the board in view', async () => {
    const { page, errors } = await openPage(`#size=15&you=black&moves=${reviewedGame}`, {
      viewport: { width: 390, height: 844 }, colorScheme: 'dark',
    });
    assert.ok(await inView(page, '#board'), 'the board in view at first');
    assert.ok(await inView(page, '#status'), 'the status line in view at first');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'no sideways scrolling');
    await page.click('#review-start');
    await page.waitForSelector('body[data-review="done"]');
    const scrolled = await page.evaluate(() => scrollY);
    for (const [button, at] of [['#review-prev', 'Move 7 of 8'], ['#review-prev', 'Move 6 of 8'], ['#review-first', 'Move 0 of 8'], ['#review-next', 'Move 1 of 8']]) {
      await page.click(button);
      assert.equal(await page.textContent('#review-at'), at);
      assert.ok(await inView(page, '#board'), `the board in view at ${at}`);
      assert.ok(await inView(page, '#review-steps'), `the steps in view at ${at}`);
      assert.equal(await page.evaluate(() => scrollY), scrolled, `nothing scrolled at ${at}`);
    }
    await page.click('#review-last');
    await page.click('#review-prev');
    await page.click('#review-prev');
    // The review itself comes next under the board.
    assert.equal(await page.textContent('#review-body [data-field="verdict"]'), 'blunder');
    assert.ok(await inView(page, '#review-body [data-field="verdict"]'), 'the verdict in view');
    await page.screenshot({ path: path.join(webDir, 'screenshot-phone-review.png') });
    assert.deepEqual(errors, []);
    await page.close();
  });

  // WCAG's contrast ratio of two colours "rgb(r, g, b)".
  function contrast(a, b) {
    const luminance = (rgb) => {
      const [r, g, bl] = rgb.map((c) => {
        const v = c / 255;
        return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    };
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  }

  for (const colorScheme of ['dark', 'light']) {
    it(`in ${colorScheme} mode text stands out at 4.5:1 and the board's lines and stones at 3:1`, async () => {
      // A decision with an expected line, so the line's stones are drawn.
      const { page, errors } = await openPage('#size=15&you=black&moves=7,7;8,8;7,8;7,6;8,7', {
        viewport: { width: 1280, height: 800 }, colorScheme,
      });
      await playOn(page);
      assert.ok((await page.locator('#board .ghost.black').count()) > 0 && (await page.locator('#board .ghost.white').count()) > 0);
      const seen = await page.evaluate(() => {
        const parse = (text) => {
          const m = /rgba?\(([\d.]+),? ([\d.]+),? ([\d.]+)(?:,? \/? ?([\d.]+))?\)/.exec(text);
          if (!m) throw new Error(`no colour in ${text}`);
          return { rgb: [Number(m[1]), Number(m[2]), Number(m[3])], alpha: m[4] === undefined ? 1 : Number(m[4]) };
        };
        const style = (selector) => getComputedStyle(document.querySelector(selector));
        // A shape's fill as seen on the board: its opacity blends it in.
        const fill = (selector) => {
          const s = style(selector);
          return { ...parse(s.fill), alpha: Number(s.opacity) * Number(s.fillOpacity) };
        };
        const stroke = (selector) => {
          const s = style(selector);
          return { ...parse(s.stroke), alpha: Number(s.opacity) * Number(s.strokeOpacity), width: parseFloat(s.strokeWidth) };
        };
        return {
          page: parse(style('body').backgroundColor),
          text: parse(style('body').color),
          status: parse(style('#status').color),
          panel: parse(style('.study').backgroundColor),
          muted: parse(style('.study dt').color),
          quiet: parse(style('.study .quiet').color),
          button: parse(style('#analyse').color),
          buttonBack: parse(style('#analyse').backgroundColor),
          chosen: parse(style('#panel-body tr.chosen').color),
          chosenBack: parse(style('#panel-body tr.chosen').backgroundColor),
          board: fill('#board .board-bg'),
          label: fill('#board .labels text'),
          grid: stroke('#board .grid line'),
          black: fill('#board .stone.black:not(.ghost)'),
          blackEdge: stroke('#board .stone.black:not(.ghost)'),
          white: fill('#board .stone.white:not(.ghost)'),
          whiteEdge: stroke('#board .stone.white:not(.ghost)'),
          ghostBlack: fill('#board .ghost.black'),
          ghostBlackEdge: stroke('#board .ghost.black'),
          ghostWhite: fill('#board .ghost.white'),
          ghostWhiteEdge: stroke('#board .ghost.white'),
        };
      });
      const on = (colour, back) => colour.rgb.map((c, i) => colour.alpha * c + (1 - colour.alpha) * back.rgb[i]);
      const texts = [
        ['text on the page', seen.text, seen.page],
        ['the status line', seen.status, seen.page],
        ['muted text in the panel', seen.muted, seen.panel],
        ['notes in the panel', seen.quiet, seen.panel],
        ['a button', seen.button, seen.buttonBack],
        ['the chosen candidate', seen.chosen, seen.chosenBack],
        ['the board\'s labels', seen.label, seen.board],
      ];
      for (const [what, colour, back] of texts) {
        const ratio = contrast(on(colour, back), back.rgb);
        assert.ok(ratio >= 4.5, `${what}: ${ratio.toFixed(2)}:1`);
      }
      // A shape stands out by its fill or by an edge at least a unit wide.
      const shapes = [
        ['the grid', [seen.grid]],
        ['a black stone', [seen.black, seen.blackEdge]],
        ['a white stone', [seen.white, seen.whiteEdge]],
        ['a black stone of the line', [seen.ghostBlack, seen.ghostBlackEdge]],
        ['a white stone of the line', [seen.ghostWhite, seen.ghostWhiteEdge]],
      ];
      for (const [what, parts] of shapes) {
        const ratio = Math.max(...parts.filter((p) => !(p.width < 1)).map((p) => contrast(on(p, seen.board), seen.board.rgb)));
        assert.ok(ratio >= 3, `${what}: ${ratio.toFixed(2)}:1`);
      }
      assert.ok(contrast(seen.black.rgb, seen.white.rgb) >= 3, 'black and white stones apart');
      await page.screenshot({ path: path.join(webDir, `screenshot-contrast-${colorScheme}.png`) });
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('measures the engine in the browser and the bytes the page loads', async (t) => {
    const first = server.requests.length;
    const { page } = await openPage('#size=20&you=black&moves=');
    const loaded = server.requests.slice(first);
    const bytes = loaded.reduce((sum, r) => sum + r.bytes, 0);
    assert.ok(loaded.every((r) => r.status === 200), JSON.stringify(loaded));
    const readyAt = await page.evaluate(() => window.ostrelPage.readyAt);
    const timing = await page.evaluate(async () => {
      const worker = new Worker('worker.js');
      const ask = (message) => new Promise((resolve) => {
        worker.onmessage = (e) => (e.data.type === 'ready' ? null : resolve(e.data));
        worker.postMessage(message);
      });
      await new Promise((resolve) => {
        worker.onmessage = (e) => e.data.type === 'ready' && resolve();
      });
      const started = performance.now();
      const board = await ask({ id: 1, type: 'protocol', text: 'START 20\nBOARD\nDONE\n' });
      const boardWall = performance.now() - started;
      const analysis = await ask({ id: 2, type: 'analyse', size: 20, cells: '0'.repeat(400), command: 'BOARD' });
      worker.terminate();
      return { reply: board.lines, boardMs: board.ms, boardWall, analysisMs: analysis.ms, analysisOwnMs: analysis.analysis.milliseconds, move: analysis.analysis.move };
    });
    // The native engine on the same command, for scale on a busy machine.
    const native = await nativeMirror();
    const nativeStarted = performance.now();
    const reply = await native.board(20, [], true);
    const nativeMs = performance.now() - nativeStarted;
    native.close();
    assert.deepEqual(timing.reply, ['OK', reply]);
    assert.equal(timing.move.join(','), reply);
    t.diagnostic(`engine ready ${readyAt.toFixed(0)} ms after the page started loading`);
    t.diagnostic(`page load: ${loaded.length} files, ${bytes} bytes (${loaded.map((r) => `${r.path} ${r.bytes}`).join(', ')})`);
    t.diagnostic(`BOARD on the empty 20x20 in the browser: ${timing.boardMs.toFixed(1)} ms in the worker, ${timing.boardWall.toFixed(1)} ms round trip; native ${nativeMs.toFixed(1)} ms`);
    t.diagnostic(`analysis of the empty 20x20 at BOARD settings: ${timing.analysisMs.toFixed(1)} ms in the worker (${timing.analysisOwnMs.toFixed(1)} ms by its own clock)`);
    await page.close();
  });

  // Whether the last of `moves` (black first) completes five in a row.
  function lastMakesFive(moves) {
    const mine = new Set(moves.filter((_, i) => i % 2 === (moves.length - 1) % 2).map((m) => m.join(',')));
    const [x, y] = moves.at(-1);
    return [[1, 0], [0, 1], [1, 1], [1, -1]].some(([dx, dy]) => {
      let run = 1;
      for (const sign of [-1, 1]) {
        for (let k = 1; k < 5 && mine.has(`${x + sign * k * dx},${y + sign * k * dy}`); k++) run++;
      }
      return run >= 5;
    });
  }

  it('measures the review of a 60-move 20x20 game at the page\'s budget', async (t) => {
    // The game: Ostrel as designed playing both sides, the native engine
    // asked for each move on the whole position; where its move would end
    // the game, the free cell nearest the centre that does not, so that the
    // game runs to 60 moves.
    const native = await nativeMirror();
    const moves = [];
    const free = (x, y) => !moves.some(([mx, my]) => mx === x && my === y);
    const keepsGoing = (cell) => !lastMakesFive([...moves, cell]);
    const byCentre = [];
    for (let x = 0; x < 20; x++) for (let y = 0; y < 20; y++) byCentre.push([x, y]);
    byCentre.sort((a, b) => Math.hypot(a[0] - 9.5, a[1] - 9.5) - Math.hypot(b[0] - 9.5, b[1] - 9.5));
    while (moves.length < 60) {
      const reply = (await native.board(20, moves, moves.length % 2 === 0)).split(',').map(Number);
      moves.push(keepsGoing(reply) ? reply : byCentre.find(([x, y]) => free(x, y) && keepsGoing([x, y])));
    }
    native.close();
    assert.equal(moves.length, 60);
    const { page, errors } = await openPage(`#size=20&you=${moves.length % 2 === 0 ? 'black' : 'white'}&moves=${moves.map((m) => m.join(',')).join(';')}`);
    await page.click('#review-start');
    await page.waitForSelector('body[data-review="done"]', { timeout: 600000 });
    assert.match(await page.textContent('#review-body'), new RegExp(`All ${moves.length} moves reviewed`));
    assert.equal(await page.locator('#graph rect.hit').count(), moves.length);
    const ms = await page.evaluate(() => window.ostrelPage.lastReviewMs);
    t.diagnostic(`review of a ${moves.length}-move 20x20 game in the browser: ${(ms / 1000).toFixed(1)} s (Ostrel Strong 0.1 s a position, 0.3 s around flagged moves, ${await page.evaluate(() => navigator.hardwareConcurrency)} cores)`);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

// The same page with an engine that cannot be loaded: every request is
// answered with the load error, and the page says so instead of thinking
// for ever.
describe('the page when the engine cannot be loaded', () => {
  const broken = [
    ['a .wasm that is not WebAssembly', { '/ostrel-engine.wasm': Buffer.from('this is not WebAssembly\n') }],
    ['a .wasm that is missing', { '/ostrel-engine.wasm': null }],
    ['an engine script that is missing', { '/ostrel-engine.js': null }],
  ];
  for (const [i, [name, replaced]] of broken.entries()) {
    it(`says so plainly, with ${name}`, async () => {
      const brokenServer = await startServer(webDir, replaced);
      const page = await browser.context.newPage();
      try {
        // The engine is to move at once (the person plays white), so its
        // BEGIN is asked before the load fails.
        await page.goto(`${brokenServer.origin}/#size=15&you=white&moves=`);
        await page.waitForSelector('body[data-engine="failed"]');
        await page.waitForFunction(() => document.body.dataset.state === 'error');
        const shown = await status(page);
        assert.match(shown.text, /^The engine could not be loaded: \S.*\. Reload the page to try again\.$/);
        assert.deepEqual(await stones(page), []);
        // New game asks again; the answer is the same error, at once.
        await page.selectOption('#colour', 'black');
        await page.selectOption('#colour', 'white');
        await page.click('#new');
        await page.waitForFunction(() => document.body.dataset.state === 'error');
        assert.equal((await status(page)).text, shown.text);
        assert.equal(await page.isDisabled('#analyse'), true);
        // Clicking the board plays nothing when there is no engine to answer.
        await page.selectOption('#colour', 'black');
        await page.waitForFunction(() => document.body.dataset.state === 'error');
        await page.click('#board [data-x="7"][data-y="7"]');
        assert.deepEqual(await stones(page), []);
        assert.equal((await status(page)).text, shown.text);

        // The worker itself answers a request made before the failure and
        // one made after it, each with the load error.
        const answers = await page.evaluate(() => new Promise((resolve) => {
          const worker = new Worker('worker.js');
          const seen = [];
          worker.onerror = (e) => e.preventDefault();
          worker.onmessage = (e) => {
            seen.push(e.data);
            if (e.data.type === 'failed') worker.postMessage({ id: 2, type: 'protocol', text: 'START 15\n' });
            if (seen.length === 3) {
              worker.terminate();
              resolve(seen);
            }
          };
          worker.postMessage({ id: 1, type: 'protocol', text: 'START 15\nBEGIN\n' });
        }));
        const failed = answers.find((a) => a.type === 'failed');
        assert.ok(failed && failed.error.length > 0, JSON.stringify(answers));
        assert.deepEqual(answers.filter((a) => a.id).map((a) => [a.id, a.error]), [[1, failed.error], [2, failed.error]]);
        assert.ok(shown.text.includes(failed.error), `${shown.text} / ${failed.error}`);
        if (i === 0) await page.screenshot({ path: path.join(webDir, 'screenshot-engine-failed.png') });
      } finally {
        await page.close();
        await brokenServer.close();
      }
    });
  }
});
