// The page in a real browser: headless chromium loads the built site from a
// local server, and what the program shows, reads, plays and stores there is
// held against gurdo-sim running the same keys.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const support = require('./page_support.cjs');
const { readFont, readLook, screenOf, waitForScreen } = support;

const kPictureWidth = 320;

const held = support.useServerAndBrowser();
const withPage = held.withPage;

function attrsOf(page) { return page.evaluate(function () { return window.gurdo.attrs(); }); }

// Keys as gurdo-sim's `type` names them, pressed on the page's keyboard.
const kPageKeys = { '{right}': 'ArrowRight', '{left}': 'ArrowLeft', '{up}': 'ArrowUp',
  '{down}': 'ArrowDown', '\\r': 'Enter', '\\e': 'Escape', '{del}': 'Delete' };
async function pressKeys(page, simText) {
  const parts = simText.match(/\{[a-z0-9]+\}|\\[re]|./g);
  for (const part of parts) {
    await page.keyboard.press(kPageKeys[part] || part);
  }
}

test('the title shows exactly what gurdo-sim shows', async function () {
  const sim = support.runSim('screen\nattrs\n');
  await withPage({}, async function (page) {
    assert.equal(await screenOf(page), support.simDumps(sim.output, 'screen')[0]);
    assert.equal(await attrsOf(page), support.simDumps(sim.output, 'attrs')[0]);
    assert.equal(await page.$eval('#screen-text', function (element) { return element.textContent; }),
      support.simDumps(sim.output, 'screen')[0], 'the text copy for screen readers');
  });
});

// The program's own stack as a room's game puts its moments back: a body
// that keeps its state in wasm locals and on its C stack, run once straight
// and once going back three times (over frames of other depths too), makes
// every step's result the same; then the program starts as ever.
test('a stack of its own, put back on the page, runs on as straight through', async function () {
  const sim = support.runSim('screen\n');
  await withPage({ query: '?check=fiber' }, async function (page) {
    assert.deepEqual(await page.evaluate(function () { return window.gurdo.stdout(); }).then(function (lines) {
      return lines.filter(function (line) { return line.startsWith('fiber check:'); });
    }), ['fiber check: ok, 3 moments put back in 200 steps']);
    assert.equal(await screenOf(page), support.simDumps(sim.output, 'screen')[0]);
  });
});

test('keys start a game, and its board and stage label come at their ticks', async function () {
  const sim = support.runSim('type {right}\\r\nscreen\nwait 31\nscreen\n');
  const [board, stage] = support.simDumps(sim.output, 'screen');
  await withPage({}, async function (page) {
    await pressKeys(page, '{right}\\r');
    await waitForScreen(page, board, 'the board of a one-player game');
    await waitForScreen(page, stage, 'the first stage label');
  });
});

test('the calculator computes what it computes in gurdo-sim', async function () {
  const keys = ['\\r', '12\\r3+', '7\\r\\r4*/', '.1234567{del}'];
  const sim = support.runSim(keys.map(function (k) { return 'type ' + k + '\nwait 5\nscreen\n'; }).join(''));
  const screens = support.simDumps(sim.output, 'screen');
  await withPage({}, async function (page) {
    for (let i = 0; i < keys.length; ++i) {
      await pressKeys(page, keys[i]);
      await waitForScreen(page, screens[i], 'after the keys ' + keys[i]);
    }
  });
});

// A settings record as the program writes it: players, contest, sound, the
// high score (little-endian) and its check byte.
function settingsRecord(players, contest, sound, highScore) {
  const bytes = Buffer.alloc(8);
  bytes[0] = players;
  bytes[1] = contest;
  bytes[2] = sound;
  bytes.writeInt32LE(highScore, 3);
  bytes[7] = (highScore % 99991) % 251;
  return bytes;
}

test('the menu\'s choices and the high score survive a reload, under every rule of the record',
  async function () {
    const record = settingsRecord(3, 0, 0, 12345);
    const badCheck = Buffer.from(record);
    badCheck[7] ^= 1;
    const cases = [
      { name: 'nothing stored', stored: undefined, file: undefined },
      { name: 'a high score and choices', stored: record.toString('hex'), file: record },
      { name: 'a check byte that does not fit', stored: badCheck.toString('hex'), file: badCheck },
      { name: 'a short record', stored: '0401', file: Buffer.from('0401', 'hex') },
      { name: 'a longer file', stored: record.toString('hex') + 'abcd',
        file: Buffer.concat([record, Buffer.from('abcd', 'hex')]) },
      { name: 'text that is not a record', stored: 'not hex', file: Buffer.alloc(0) },
      // A record damaged part way: the bytes before the damage, as a short file.
      { name: 'a damaged record', stored: record.toString('hex').slice(0, 6) + 'zz' +
        record.toString('hex').slice(8), file: record.subarray(0, 3) },
    ];
    // Two players, contest, sound on, then Enter: the choices are saved and
    // a game begins.
    const choices = '{right}{right}{down}{left}{down}{left}\\r';
    const simFirst = support.runSim('screen\nattrs\n', record);
    assert.match(support.simDumps(simFirst.output, 'screen')[0], /HIGH: +12345/);

    for (const c of cases) {
      const first = support.runSim('screen\nattrs\ntype ' + choices + '\nwait 3\n', c.file);
      const second = support.runSim('screen\nattrs\n', first.settings);
      await withPage({ storedSettings: c.stored }, async function (page) {
        assert.equal(await screenOf(page), support.simDumps(first.output, 'screen')[0], c.name);
        assert.equal(await attrsOf(page), support.simDumps(first.output, 'attrs')[0], c.name);
        await pressKeys(page, choices);
        const expectedText = first.settings.toString('hex');
        await page.waitForFunction(function (text) {
          return localStorage.getItem('gurdo.cfg') === text;
        }, { timeout: 5000 }, expectedText).catch(async function () {
          assert.equal(await page.evaluate(function () { return localStorage.getItem('gurdo.cfg'); }),
            expectedText, c.name + ': the stored record');
        });
        await page.reload();
        await support.waitForFirstScreen(page);
        assert.equal(await screenOf(page), support.simDumps(second.output, 'screen')[0],
          c.name + ', reloaded');
        assert.equal(await attrsOf(page), support.simDumps(second.output, 'attrs')[0],
          c.name + ', reloaded');
      });
    }
  });

// The file is copied to storage once a second; a reload at once after the
// program wrote it must not lose it (the page copies it as it is hidden).
test('choices saved just before a reload are kept', async function () {
  const choices = '{right}{right}{down}{left}{down}{left}\\r';
  const first = support.runSim('type ' + choices + '\nwait 3\n');
  const second = support.runSim('screen\n', first.settings);
  await withPage({}, async function (page) {
    await pressKeys(page, choices);
    await page.waitForFunction(function () {
      const scene = window.gurdo.sceneText();
      return scene !== null && JSON.parse(scene).screen === 'game';
    }, { timeout: 8000, polling: 10 });
    await page.reload();
    await support.waitForFirstScreen(page);
    assert.equal(await page.evaluate(function () { return localStorage.getItem('gurdo.cfg'); }),
      first.settings.toString('hex'));
    assert.equal(await screenOf(page), support.simDumps(second.output, 'screen')[0]);
  });
});

test('the canvas shows the cells in the font and the chosen look', async function () {
  const font = readFont();
  const look = readLook('amber');  // red and blue differ, so the byte order shows
  // (column, row) from 0; the glyph, and the ink and paper it is drawn in.
  const cells = [
    { column: 0, row: 0, glyph: 0x3D, ink: look.dark, paper: look.normal },     // reverse "="
    { column: 14, row: 8, glyph: 0x48, ink: look.normal, paper: look.dark },   // "H" of HIGH
    { column: 3, row: 2, glyph: 0xDB, ink: look.normal, paper: look.dark },    // a block
    { column: 1, row: 1, glyph: 0x20, ink: look.normal, paper: look.dark },    // a blank
  ];
  // The blinking "RPN": either phase of its look.
  const blinking = { column: 9, row: 10, on: 0x52, ink: look.dark, paper: look.normal };
  function expectedCell(glyph, ink, paper) {
    const pixels = [];
    for (let y = 0; y < 16; ++y) {
      for (let x = 0; x < 8; ++x) pixels.push(...((font[glyph][y] & (0x80 >> x)) ? ink : paper));
    }
    return pixels;
  }
  await withPage({ query: '?look=amber' }, async function (page) {
    const cellPixels = function (column, row) {
      return page.evaluate(function (x, y) {
        const canvas = document.getElementById('screen');
        return Array.from(canvas.getContext('2d').getImageData(x, y, 8, 16).data);
      }, column * 8, row * 16);
    };
    for (const cell of cells) {
      assert.deepEqual(await cellPixels(cell.column, cell.row),
        expectedCell(cell.glyph, cell.ink, cell.paper), 'cell ' + cell.column + ',' + cell.row);
    }
    const shown = await cellPixels(blinking.column, blinking.row);
    const on = expectedCell(blinking.on, blinking.ink, blinking.paper);
    const off = expectedCell(0x20, blinking.ink, blinking.paper);
    assert.ok(JSON.stringify(shown) === JSON.stringify(on) || JSON.stringify(shown) === JSON.stringify(off),
      'the blinking cell in one of its phases');
    const size = await page.evaluate(function () {
      const canvas = document.getElementById('screen');
      return { width: canvas.width, height: canvas.height, css: canvas.getBoundingClientRect().width };
    });
    assert.deepEqual([size.width, size.height], [kPictureWidth, 256]);
    assert.equal(size.css % kPictureWidth, 0, 'a whole-number scale');
  });
});

// The stretches with the gate open in gurdo-sim's sound dump, in ticks.
function simNoteTicks(output) {
  const lengths = [];
  let openedAt = null;
  for (const line of output.split('\n')) {
    const match = line.match(/^(\d+) (on|off)$/);
    if (!match) continue;
    const tick = Number(match[1]);
    if (match[2] === 'on' && openedAt === null) openedAt = tick;
    if (match[2] === 'off' && openedAt !== null) {
      lengths.push(tick - openedAt);
      openedAt = null;
    }
  }
  return lengths;
}

test('the speaker\'s notes are placed for exactly their ticks', async function () {
  // Sound on, the calculator, a sum (its result plays as a tune), and a
  // division by zero (the error's buzz).
  const keys = ['{down}{down}{left}\\r', '12\\r3+', '0/'];
  const sim = support.runSim(keys.map(function (k) { return 'type ' + k + '\nwait 60\nsound\n'; }).join(''));
  // The notes after each group of keys, counted from the start.
  const sections = sim.output.split(/^sound @.*$/m).slice(1);
  const counts = [];
  sections.reduce(function (sum, section) { counts.push(sum + simNoteTicks(section).length); return counts[counts.length - 1]; }, 0);
  const expected = simNoteTicks(sim.output);
  assert.ok(expected.length >= 4, 'the tunes have notes');
  await withPage({}, async function (page) {
    for (let i = 0; i < keys.length; ++i) {
      await pressKeys(page, keys[i]);
      // The next keys only once this tune is over, as in gurdo-sim.
      await page.waitForFunction(function (count) { return window.gurdo.notes().length >= count; },
        { timeout: 8000 }, counts[i]).catch(function () {});
    }
    const result = await page.evaluate(function () {
      return { started: window.gurdo.soundStarted(), notes: window.gurdo.notes(), tick: window.gurdo.tickSeconds() };
    });
    assert.ok(result.started, 'the first key started the sound');
    const ticks = result.notes.map(function (note) { return (note.end - note.start) / result.tick; });
    for (const t of ticks) assert.ok(Math.abs(t - Math.round(t)) < 1e-6, 'a note of ' + t + ' ticks');
    assert.deepEqual(ticks.map(Math.round), expected);
  });
});

test('the program reads its keys and leaves the browser its own', async function () {
  const cases = [
    // key, modifiers, whether the page keeps it from the browser
    { key: 'ArrowDown', taken: true },
    { key: 'ArrowUp', taken: true },
    { key: 'Backspace', taken: true },
    { key: 'F1', taken: true },
    { key: 'F5', taken: true },
    { key: ' ', taken: true },
    { key: '3', taken: true },
    { key: 'r', ctrlKey: true, taken: false },
    { key: 'w', ctrlKey: true, taken: false },
    { key: 't', ctrlKey: true, taken: false },
    { key: 'Tab', taken: false },
    { key: 'F12', taken: false },
    { key: 'ArrowLeft', altKey: true, taken: false },
  ];
  await withPage({}, async function (page) {
    for (const c of cases) {
      const prevented = await page.evaluate(function (init) {
        const event = new KeyboardEvent('keydown', Object.assign({ cancelable: true, bubbles: true }, init));
        window.dispatchEvent(event);
        return event.defaultPrevented;
      }, { key: c.key, ctrlKey: !!c.ctrlKey, altKey: !!c.altKey });
      assert.equal(prevented, c.taken, JSON.stringify(c));
    }
  });
});

test('the keypad gives what a PC gives, by NumLock and Shift', async function () {
  // In the calculator: digits show, a cursor key does nothing there.
  const typed = '11{down}3.0';
  const sim = support.runSim('type \\r\nwait 5\nscreen\ntype ' + typed + '\nwait 5\nscreen\n');
  const [calculator, after] = support.simDumps(sim.output, 'screen');
  // Keydowns as systems send them: some leave the cursor key with Shift and
  // NumLock off, some the digit with Shift and NumLock on.
  const events = [
    { key: '1', code: 'Numpad1', modifierNumLock: true },             // 1
    { key: 'End', code: 'Numpad1', shiftKey: true },                  // 1
    { key: '2', code: 'Numpad2', shiftKey: true, modifierNumLock: true },  // Down
    null,                                                             // Shift+3, NumLock off
    { key: '.', code: 'NumpadDecimal', modifierNumLock: true },       // .
    { key: 'Insert', code: 'Numpad0', shiftKey: true },               // 0
  ];
  await withPage({}, async function (page) {
    await pressKeys(page, '\\r');
    await waitForScreen(page, calculator, 'the calculator');
    for (const init of events) {
      if (init === null) {
        // The browser's own keypad with NumLock off, Shift held.
        await page.keyboard.down('Shift');
        await page.keyboard.press('Numpad3');
        await page.keyboard.up('Shift');
        continue;
      }
      const taken = await page.evaluate(function (fields) {
        const event = new KeyboardEvent('keydown', Object.assign({ cancelable: true, bubbles: true,
          location: KeyboardEvent.DOM_KEY_LOCATION_NUMPAD }, fields));
        window.dispatchEvent(event);
        return event.defaultPrevented;
      }, init);
      assert.ok(taken, JSON.stringify(init));
    }
    await waitForScreen(page, after, 'after the keypad\'s ' + typed);
  });
});

test('ESC at the menu ends the program, and the page offers to start again', async function () {
  const sim = support.runSim('screen\n');
  const endMessage = function (page) {
    return page.$eval('#ended', function (element) {
      return element.checkVisibility() ? element.querySelector('p').textContent : '';
    });
  };
  await withPage({}, async function (page) {
    await pressKeys(page, '\\e');
    await page.waitForFunction(function () { return window.gurdo.exitCode() !== null; }, { timeout: 5000 });
    assert.equal(await page.evaluate(function () { return window.gurdo.exitCode(); }), 1);
    assert.equal(await endMessage(page), 'Gurdo has ended.', 'its ordinary way out, no code');
    await Promise.all([page.waitForNavigation(), page.click('#start-again')]);
    await support.waitForFirstScreen(page);
    assert.equal(await screenOf(page), support.simDumps(sim.output, 'screen')[0]);
    // Any other end is not the program's own: its code is told.
    await page.evaluate(function () { Module.gurdoPage.programEnded(3); });
    assert.equal(await endMessage(page), 'Gurdo has ended unexpectedly (exit code 3).');
  });
});
