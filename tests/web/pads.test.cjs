// Game pads in the page: a stand-in navigator.getGamepads with four pads of
// the standard mapping, pressed as a player would, in headless chromium;
// the page is held against gurdo-sim running the keys the pads stand for.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const support = require('./page_support.cjs');
const { screenOf, waitForScreen } = support;

const held = support.useServerAndBrowser();
const withPage = held.withPage;

// The standard mapping's buttons by name.
const kButton = { a: 0, b: 1, x: 2, y: 3, back: 8, start: 9, up: 12, down: 13, left: 14, right: 15 };

// Four stand-in pads behind navigator.getGamepads, none connected yet.
async function standInPads(page) {
  await page.evaluate(function () {
    window.testPads = [null, null, null, null];
    navigator.getGamepads = function () { return window.testPads.slice(); };
    window.testPad = function (index, what) {
      if (what === 'connect' || what === 'disconnect') {
        if (what === 'connect') {
          const buttons = [];
          for (let b = 0; b < 17; ++b) buttons.push({ pressed: false, value: 0 });
          window.testPads[index] = { index: index, id: 'stand-in pad ' + index, mapping: 'standard',
            connected: true, buttons: buttons, axes: [0, 0, 0, 0] };
        }
        const event = new Event(what === 'connect' ? 'gamepadconnected' : 'gamepaddisconnected');
        Object.defineProperty(event, 'gamepad', { value: window.testPads[index] });
        if (what === 'disconnect') window.testPads[index] = null;
        window.dispatchEvent(event);
      }
    };
  });
}

function connect(page, index) { return page.evaluate(function (i) { window.testPad(i, 'connect'); }, index); }
function disconnect(page, index) { return page.evaluate(function (i) { window.testPad(i, 'disconnect'); }, index); }

// Two animation frames: the page has read the pads at least once since.
function frames(page) {
  return page.evaluate(function () {
    return new Promise(function (done) {
      requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); });
    });
  });
}

async function setButton(page, index, name, down) {
  await page.evaluate(function (i, b, d) { window.testPads[i].buttons[b].pressed = d; }, index, kButton[name], down);
  await frames(page);
}

async function tap(page, index, name) {
  await setButton(page, index, name, true);
  await setButton(page, index, name, false);
}

async function stick(page, index, x, y) {
  await page.evaluate(function (i, sx, sy) { window.testPads[i].axes[0] = sx; window.testPads[i].axes[1] = sy; },
    index, x, y);
  await frames(page);
}


async function waitForText(page, text, what) {
  try {
    await page.waitForFunction(function (t) { return window.gurdo.screen().includes(t); },
      { timeout: 15000, polling: 20 }, text);
  } catch (error) {
    assert.fail(what + ': "' + text + '" never shown\n' + await screenOf(page));
  }
}

function simScreen(script) { return support.simDumps(support.runSim(script + 'screen\n').output, 'screen')[0]; }

test('pads move through the menu as the arrows, Space and Enter do, and start a four-player game', async function () {
  await withPage({}, async function (page) {
    await standInPads(page);
    for (let i = 0; i < 4; ++i) await connect(page, i);
    // The D-pad and the stick to four players, X marks a handicap.
    await tap(page, 0, 'right');
    await stick(page, 1, 0.9, 0.1);
    await stick(page, 1, 0.2, 0);
    await tap(page, 2, 'right');
    await tap(page, 3, 'right');
    await tap(page, 3, 'x');
    await stick(page, 0, 0, 0.8);
    await stick(page, 0, 0, 0);
    await tap(page, 0, 'up');
    await waitForScreen(page, simScreen('type {right}{right}{right}{right}\\s{down}{up}\nwait 1\n'),
      'the menu moved by the pads');
    // Start begins the game: the board of four, with its first stage's label.
    await tap(page, 1, 'start');
    await waitForScreen(page, simScreen('type {right}{right}{right}{right}\\s{down}{up}\\r\nwait 40\n'),
      'the board of four');
  });
});

test('a pad lost while it holds a direction lets go of it', async function () {
  await withPage({}, async function (page) {
    await standInPads(page);
    await connect(page, 0);
    await connect(page, 1);
    // Held, a direction repeats after half a second as a held key does:
    // this one is lost before.
    await setButton(page, 1, 'right', true);
    await disconnect(page, 1);
    // The right taken in the page's own time; then no repeat of it.
    await waitForScreen(page, simScreen('type {right}\nwait 1\n'), 'the held right went on');
    await new Promise(function (done) { setTimeout(done, 1200); });
    assert.equal(await screenOf(page), simScreen('type {right}\nwait 1\n'), 'the held right went on');
    // A pad that holds it longer repeats it, to four players.
    await setButton(page, 0, 'right', true);
    await waitForScreen(page, simScreen('type {right}{right}{right}{right}\nwait 1\n'), 'the held right repeated');
    await setButton(page, 0, 'right', false);
  });
});

test('in a game a seated pad\'s Start and Back ask to quit, and any pad\'s B says no and A yes', async function () {
  await withPage({}, async function (page) {
    await standInPads(page);
    for (let i = 0; i < 4; ++i) await connect(page, i);
    for (let i = 0; i < 2; ++i) await tap(page, 0, 'right');
    await tap(page, 0, 'a');
    await waitForText(page, 'Gurdo for LX', 'the board');
    await new Promise(function (done) { setTimeout(done, 6000); });  // the board's opening
    // Pad 3 has no seat in a game of two: it watches.
    await tap(page, 2, 'start');
    await tap(page, 1, 'start');
    await waitForText(page, 'Really Quit?(Y/N)', 'the quit question');
    await tap(page, 3, 'b');
    await page.waitForFunction(function () { return !window.gurdo.screen().includes('Really Quit?'); },
      { timeout: 8000, polling: 20 });
    await new Promise(function (done) { setTimeout(done, 300); });  // the game takes keys again
    await tap(page, 0, 'back');
    await waitForText(page, 'Really Quit?(Y/N)', 'the quit question again');
    await tap(page, 1, 'a');
    await waitForText(page, 'Try Again?(Y/N)', 'the question after the game');
  });
});

test('the calculator takes nothing from a pad', async function () {
  await withPage({}, async function (page) {
    await standInPads(page);
    await connect(page, 0);
    await page.keyboard.press('Enter');  // the fresh menu opens on RPN
    const calculator = simScreen('type \\r\nwait 2\n');
    await waitForScreen(page, calculator, 'the calculator');
    for (const name of ['a', 'b', 'x', 'up', 'start', 'back']) await tap(page, 0, name);
    await new Promise(function (done) { setTimeout(done, 300); });
    assert.equal(await screenOf(page), calculator);
  });
});

test('in a four-player game each pad aims and fires with its own seat\'s keys', async function () {
  await withPage({}, async function (page) {
    await standInPads(page);
    for (let i = 0; i < 4; ++i) await connect(page, i);
    for (let i = 0; i < 4; ++i) await tap(page, 0, 'right');
    await tap(page, 0, 'a');
    await waitForText(page, 'Gurdo for LX', 'the board of four');
    await new Promise(function (done) { setTimeout(done, 6000); });  // the board's opening
    await page.evaluate(function () { window.gurdo.takenKeys(true); });
    // Pads 1 to 4 in the order they came are seats 1 to 4: the face button
    // fires, the D-pad and a shoulder aim, each with the seat's first key.
    for (let i = 0; i < 4; ++i) {
      await tap(page, i, 'a');
      await tap(page, i, 'up');
    }
    const wanted = 'bczq93r7';
    try {
      await page.waitForFunction(function (w) { return window.gurdo.takenKeys(false) === w; },
        { timeout: 8000, polling: 20 }, wanted);
    } catch (error) {
      assert.equal(await page.evaluate(function () { return window.gurdo.takenKeys(false); }), wanted);
    }
  });
});
