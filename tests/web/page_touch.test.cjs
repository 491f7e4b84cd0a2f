// The page on touch screens, in headless chromium with touch: the controls
// shown for each screen, a whole run by touch alone held against gurdo-sim,
// eight fingers at once, and the page held still under drags and taps.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const support = require('./page_support.cjs');
const { screenOf, waitForScreen } = support;

const held = support.useServerAndBrowser();
const withPage = held.withPage;

const kTablet = { width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

function attrsOf(page) { return page.evaluate(function () { return window.gurdo.attrs(); }); }
function sceneOf(page) { return page.evaluate(function () { return JSON.parse(window.gurdo.sceneText()); }); }

// The centre of the shown button whose data-keys are `keys`, once there.
async function buttonCentre(page, keys) {
  const handle = await page.waitForFunction(function (wanted) {
    for (const button of document.querySelectorAll('button[data-keys]')) {
      if (button.dataset.keys !== wanted || !button.checkVisibility({ visibilityProperty: true })) continue;
      const box = button.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    }
    return false;
  }, { timeout: 8000, polling: 20 }, keys).catch(function () { return null; });
  assert.ok(handle, 'a shown button with data-keys ' + keys);
  return handle.jsonValue();
}

// A finger's tap on the button for each of these keys, as the touch screen
// sends it.
async function tapKeys(page, session, keysList) {
  for (const keys of keysList) {
    const point = await buttonCentre(page, keys);
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: point.x, y: point.y, id: 1 }] });
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
}

// gurdo-sim's key text as the buttons that send it, one key a button.
function keysOf(text) { return text.match(/\{[a-z0-9]+\}|\\[rebs]|./g); }

async function waitForScene(page, test, what, arg) {
  await page.waitForFunction(test, { timeout: 15000, polling: 20 }, arg).catch(async function () {
    assert.fail(what + ': the scene is ' + JSON.stringify(await sceneOf(page)));
  });
}

// Esc, tapped until the game asks whether to quit: while a stage's label
// and tune are on, the game does not read the keys.
async function escUntilAsked(page, session) {
  for (let tries = 0; tries < 10; ++tries) {
    await tapKeys(page, session, ['\\e']);
    const asked = await page.waitForFunction(function () {
      return JSON.parse(window.gurdo.sceneText()).question === 'quit';
    }, { timeout: 1500, polling: 20 }).then(function () { return true; }, function () { return false; });
    if (asked) return;
  }
  assert.fail('Esc does not ask: ' + JSON.stringify(await sceneOf(page)));
}

test('from the first tap to the menu again by touch alone, each screen as gurdo-sim shows it',
  async function () {
    const choose = '{right}{right}{right}{right}{down}{left}{down}{left}';
    const sim = support.runSim('screen\nattrs\ntype ' + choose + '\nscreen\nattrs\ntype \\r\nscreen\nwait 31\nscreen\n');
    const [title, menu, board, stage] = support.simDumps(sim.output, 'screen');
    const [titleAttrs, menuAttrs] = support.simDumps(sim.output, 'attrs');
    // After the game, the menu with its choices; then the calculator.
    const calcKeys = ['{left}{left}{left}{left}\\r', '12\\r3+', '7\\r\\r4*/', 'S', '2R', '\\b5I', 'C', '\\e'];
    const afterSim = support.runSim('type ' + choose + '\\r\nwait 100\ntype \\e\nwait 5\ntype y\nwait 200\n' +
      'type n\nwait 10\nscreen\n' + calcKeys.map(function (k) { return 'type ' + k + '\nwait 10\nscreen\n'; }).join(''));
    const [menuAgain, ...calcScreens] = support.simDumps(afterSim.output, 'screen');
    assert.match(menuAgain, /PLAYER\(S\)/, 'gurdo-sim is back at the menu');

    await withPage({ viewport: kTablet }, async function (page) {
      const session = await page.createCDPSession();
      assert.ok(await page.evaluate(function () { return window.gurdo.touch.active(); }), 'the controls are on');
      assert.equal(await screenOf(page), title);
      assert.equal(await attrsOf(page), titleAttrs);
      await tapKeys(page, session, keysOf(choose));
      await waitForScreen(page, menu, 'four players, contest, sound on');
      assert.equal(await attrsOf(page), menuAttrs);
      assert.ok(await page.evaluate(function () { return window.gurdo.soundStarted(); }), 'the first tap started the sound');

      await tapKeys(page, session, ['\\r']);
      await waitForScreen(page, board, 'the four-player board');
      await waitForScreen(page, stage, 'the first stage label');
      // A quit: Esc asks, Y quits, and the game asks to try again.
      await escUntilAsked(page, session);
      assert.match((await screenOf(page)).split('\n')[15], /Really Quit\?\(Y\/N\)/);
      await tapKeys(page, session, ['y']);
      await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).question === 'again'; }, 'Y quits');
      assert.match((await screenOf(page)).split('\n')[15], / Try Again\?\(Y\/N\)/);
      // A new game from the start, and out of it to the menu.
      await tapKeys(page, session, ['y']);
      await waitForScreen(page, stage, 'the new game\'s first stage label');
      await escUntilAsked(page, session);
      await tapKeys(page, session, ['y']);
      await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).question === 'again'; }, 'Y quits again');
      await tapKeys(page, session, ['n']);
      await waitForScreen(page, menuAgain, 'N goes back to the menu');

      for (let i = 0; i < calcKeys.length; ++i) {
        await tapKeys(page, session, keysOf(calcKeys[i]));
        await waitForScreen(page, calcScreens[i], 'the calculator after ' + calcKeys[i]);
      }
      assert.equal(await page.evaluate(function () { return window.gurdo.exitCode(); }), null);
    });
  });

// The pads' centres in a four-player game, seat by seat: [aim, fire].
async function padsOf(page) {
  await waitForScene(page, function () {
    const scene = JSON.parse(window.gurdo.sceneText());
    return scene.screen === 'game' && document.querySelectorAll('.pad').length === 8;
  }, 'a four-player game with its pads');
  return page.evaluate(function () {
    const seats = JSON.parse(window.gurdo.sceneText()).seats;
    return seats.map(function (seat) {
      return [seat.aimKeys, seat.fireKeys].map(function (keys) {
        const button = document.querySelector('.pad[data-keys="' + keys + '"]');
        const box = button.getBoundingClientRect();
        return { keys: keys, x: box.left + box.width / 2, y: box.top + box.height / 2 };
      });
    }).flat();
  });
}

async function startFourPlayers(page) {
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Enter']) {
    await page.keyboard.press(key);
  }
}

function takenKeys(page, forget) {
  return page.evaluate(function (f) { return window.gurdo.takenKeys(f); }, forget);
}

function heldPointers(page) {
  return page.evaluate(function () { return window.gurdo.touch.held().length; });
}

function sleep(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }

test('eight fingers at once all reach the program, each let go on its own', async function () {
  await withPage({ viewport: kTablet }, async function (page) {
    const session = await page.createCDPSession();
    await startFourPlayers(page);
    const pads = await padsOf(page);
    assert.deepEqual(pads.map(function (p) { return p.keys; }), ['c', 'b', 'q', 'z', '3', '9', '7', 'r']);
    const points = pads.map(function (p, id) { return { x: p.x, y: p.y, id: id }; });
    await takenKeys(page, true);
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
    assert.equal(await heldPointers(page), 8, 'every finger holds its pad');
    // Each pad's key, and held long enough, its repeats.
    await page.waitForFunction(function (wanted) {
      const taken = window.gurdo.takenKeys(false);
      return wanted.every(function (k) { return taken.split(k).length > 2; });
    }, { timeout: 8000, polling: 50 }, pads.map(function (p) { return p.keys; })).catch(async function () {
      assert.fail('the program took only ' + await takenKeys(page, false));
    });

    // The first finger lifted: only its pad is let go.
    // (The protocol's touchEnd lifts the points it lists.)
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: points.slice(0, 1) });
    assert.equal(await heldPointers(page), 7);
    assert.deepEqual(await page.evaluate(function () {
      return Array.from(document.querySelectorAll('.pad.down')).map(function (b) { return b.dataset.keys; }).sort();
    }), ['3', '7', '9', 'b', 'q', 'r', 'z']);
    await takenKeys(page, true);
    await sleep(1200);
    // The others' repeats, in the page's own time; none of the lifted pad's
    // all the while.
    await support.waitUntil('the others\' repeats', async function () { return /[bqz397r]/.test(await takenKeys(page, false)); })
      .catch(function () { /* the assertion below says what was taken */ });
    const afterLift = await takenKeys(page, false);
    assert.ok(!afterLift.includes('c'), 'no repeat of the lifted pad: ' + afterLift);
    assert.ok(/[bqz397r]/.test(afterLift), 'the others still repeat: ' + afterLift);

    // A cancel lets go of all.
    await session.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    assert.equal(await heldPointers(page), 0);
    await sleep(200);
    await takenKeys(page, true);
    await sleep(1200);
    assert.equal(await takenKeys(page, false), '', 'nothing repeats after the cancel');

    // A finger that slides off its pad lets go; so does a blur.
    const [aim] = pads;
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: aim.x, y: aim.y, id: 9 }] });
    assert.equal(await heldPointers(page), 1);
    const canvas = await page.evaluate(function () {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    });
    await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: canvas.x, y: canvas.y, id: 9 }] });
    assert.equal(await heldPointers(page), 0, 'slid off');
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: aim.x, y: aim.y, id: 10 }] });
    assert.equal(await heldPointers(page), 1);
    await page.evaluate(function () { window.dispatchEvent(new Event('blur')); });
    assert.equal(await heldPointers(page), 0, 'blurred');
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await sleep(200);
    await takenKeys(page, true);
    await sleep(1200);
    assert.equal(await takenKeys(page, false), '', 'nothing is left held down');
  });
});

test('a tap on a menu choice in the picture makes that choice, as its keys do in gurdo-sim', async function () {
  // Each tap: the choice's label on screen, and keys that reach it from the
  // choice before, for gurdo-sim.
  const taps = [
    { label: '4', keys: '{right}{right}{right}{right}' },
    { label: ' TEAM  ', keys: '{down}{right}' },
    { label: 'SOUND ON ', keys: '{down}{left}' },
    { label: '2', keys: '{up}{up}{left}{left}' },
    { label: 'RPN', keys: '{left}{left}' },
  ];
  const sim = support.runSim(taps.map(function (t) { return 'type ' + t.keys + '\nscreen\n'; }).join(''));
  const screens = support.simDumps(sim.output, 'screen');
  await withPage({ viewport: kTablet }, async function (page) {
    const session = await page.createCDPSession();
    await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).screen === 'menu'; }, 'the menu');
    // The centre of a window cell (1-based, as the scene counts), in the page.
    const cellCentre = function (column, row) {
      return page.evaluate(function (c, r) {
        const box = document.getElementById('screen').getBoundingClientRect();
        return { x: box.left + (c - 0.5) * box.width / 40, y: box.top + (r - 0.5) * box.height / 16 };
      }, column, row);
    };
    const touch = async function (from, to) {
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from.x, y: from.y, id: 1 }] });
      if (to) await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: to.x, y: to.y, id: 1 }] });
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    const choiceOf = async function (label) {
      const choice = (await sceneOf(page)).menu.choices.find(function (c) { return c.label === label; });
      assert.ok(choice, 'the scene has the choice ' + label);
      return choice;
    };
    const choiceCell = async function (label) {
      const choice = await choiceOf(label);
      return cellCentre(choice.column + choice.width - 1, choice.screenRow);  // its last cell
    };
    await takenKeys(page, true);
    for (let i = 0; i < taps.length; ++i) {
      const { keys } = await choiceOf(taps[i].label);
      await touch(await choiceCell(taps[i].label));
      await waitForScreen(page, screens[i], 'after a tap on ' + JSON.stringify(taps[i].label));
      assert.equal(await takenKeys(page, true), keys, 'the keys the scene gave ' + JSON.stringify(taps[i].label));
    }

    // No keys: a tap between two choices, on the choice already made, or a
    // swipe from one choice to another.
    await touch(await cellCentre(13, 11));
    await touch(await choiceCell('RPN'));
    await touch(await choiceCell('SOUND OFF'), await choiceCell('SOUND ON '));
    await sleep(300);
    assert.equal(await takenKeys(page, false), '', 'no keys for taps that choose nothing new');
    assert.equal(await screenOf(page), screens[screens.length - 1]);
  });
});

test('after drags, swipes and double taps the page has not scrolled, zoomed or gone', async function () {
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const context = await held.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport(phone);
    await page.goto('data:text/html,before');
    await page.goto(held.server.url);
    await support.waitForFirstScreen(page);
    await startFourPlayers(page);
    const pads = await padsOf(page);
    const state = function () {
      return page.evaluate(function () {
        return { href: location.href, history: history.length, y: scrollY, x: scrollX,
          scale: visualViewport.scale, selected: String(getSelection()) };
      });
    };
    const before = await state();
    assert.equal(before.scale, 1);
    const session = await page.createCDPSession();
    const touch = async function (type, points) {
      await session.send('Input.dispatchTouchEvent', { type: type, touchPoints: points });
    };
    const drag = async function (from, to) {
      await touch('touchStart', [{ x: from[0], y: from[1], id: 1 }]);
      for (let i = 1; i <= 10; ++i) {
        await touch('touchMove', [{ x: from[0] + (to[0] - from[0]) * i / 10, y: from[1] + (to[1] - from[1]) * i / 10, id: 1 }]);
      }
      await touch('touchEnd', []);
    };
    const w = phone.width;
    const h = phone.height;
    await drag([w / 2, h / 2], [w / 2, h - 5]);          // a pull down over the picture
    await drag([pads[0].x, pads[0].y], [pads[0].x, 5]);   // a drag from a pad to the top
    await drag([5, h / 2], [w - 5, h / 2]);              // a swipe from the left edge
    await drag([w - 5, h / 2], [5, h / 2]);
    for (const point of [[w / 2, h / 2], [pads[1].x, pads[1].y], [w / 2, 10]]) {
      for (let i = 0; i < 2; ++i) {
        await touch('touchStart', [{ x: point[0], y: point[1], id: 2 }]);
        await touch('touchEnd', []);
      }
    }
    await sleep(300);
    assert.deepEqual(await state(), before);
    // A long press opens no menu.
    const prevented = await page.evaluate(function () {
      const pad = document.querySelector('.pad');
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      pad.dispatchEvent(event);
      return event.defaultPrevented && getComputedStyle(pad).userSelect === 'none';
    });
    assert.ok(prevented, 'no context menu, no selection');
    assert.equal(await page.evaluate(function () { return window.gurdo.exitCode(); }), null);
  } finally {
    await context.close();
  }
});

// The device's vibration, recorded: each call's pattern in window.testBuzzes.
function recordBuzzes() {
  window.testBuzzes = [];
  Navigator.prototype.vibrate = function (pattern) { window.testBuzzes.push(pattern); return true; };
}

const kBuzzSwitch = 'button[aria-label="Vibrate on press"]';

function buzzSwitch(page) {
  return page.evaluate(function (selector) {
    const button = document.querySelector(selector);
    if (button === null) return null;
    return { shown: button.checkVisibility({ visibilityProperty: true }), pressed: button.getAttribute('aria-pressed'),
      text: button.innerText.replace(/\s+/g, ' ').trim() };
  }, kBuzzSwitch);
}

// The vibrations since last asked.
function takeBuzzes(page) {
  return page.evaluate(function () { return window.testBuzzes.splice(0); });
}

async function touchAt(session, type, point) {
  await session.send('Input.dispatchTouchEvent', { type: type, touchPoints: point ? [{ x: point.x, y: point.y, id: 1 }] : [] });
}

async function switchCentre(page) {
  const handle = await page.waitForFunction(function (selector) {
    const button = document.querySelector(selector);
    if (button === null || !button.checkVisibility({ visibilityProperty: true })) return false;
    const box = button.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, { timeout: 8000, polling: 20 }, kBuzzSwitch).catch(function () { return null; });
  assert.ok(handle, 'the switch is shown');
  return handle.jsonValue();
}

test('where the device vibrates, a switch among the controls buzzes each press once, off until turned on, kept after a reload',
  async function () {
    await withPage({ viewport: kTablet, beforeScripts: recordBuzzes }, async function (page) {
      const session = await page.createCDPSession();
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Enter');
      await waitForScene(page, function () {
        return JSON.parse(window.gurdo.sceneText()).screen === 'game' && document.querySelectorAll('.pad').length === 2;
      }, 'a one-player game');
      await switchCentre(page);
      assert.deepEqual(await buzzSwitch(page), { shown: true, pressed: 'false', text: 'Buzz off' });
      const seat = (await sceneOf(page)).seats[0];
      const aim = await buttonCentre(page, seat.aimKeys);
      const fire = await buttonCentre(page, seat.fireKeys);
      // A pad held until it repeats, the finger slid onto the other pad,
      // then lifted.
      const holdAndSlide = async function () {
        await takenKeys(page, true);
        await touchAt(session, 'touchStart', aim);
        await support.waitUntil('AIM repeating', async function () {
          return (await takenKeys(page, false)).split(seat.aimKeys).length > 3;
        }, 8000);
        for (let i = 1; i <= 8; ++i) {
          await touchAt(session, 'touchMove', { x: aim.x + (fire.x - aim.x) * i / 8, y: aim.y + (fire.y - aim.y) * i / 8 });
        }
        await support.waitUntil('FIRE repeating', async function () {
          return (await takenKeys(page, false)).split(seat.fireKeys).length > 3;
        }, 8000);
        await touchAt(session, 'touchEnd');
      };
      await holdAndSlide();
      assert.deepEqual(await takeBuzzes(page), [], 'no buzz while it is off');

      await touchAt(session, 'touchStart', await switchCentre(page));
      await touchAt(session, 'touchEnd');
      await support.waitUntil('the switch on', async function () { return (await buzzSwitch(page)).pressed === 'true'; })
        .catch(function () { /* the assertion below says what it shows */ });
      assert.deepEqual(await buzzSwitch(page), { shown: true, pressed: 'true', text: 'Buzz on' });
      await takeBuzzes(page);  // turned on, it buzzes once to show what it does
      await holdAndSlide();
      const buzzes = await takeBuzzes(page);
      assert.equal(buzzes.length, 2, 'one buzz for each pad pressed, none for the repeats: ' + JSON.stringify(buzzes));
      for (const ms of buzzes) assert.ok(ms >= 10 && ms <= 15, 'a short buzz: ' + ms);

      // Loaded again: still on; a menu key buzzes once.
      await page.reload();
      await support.waitForFirstScreen(page);
      await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).screen === 'menu'; }, 'the menu');
      await switchCentre(page);
      assert.equal((await buzzSwitch(page)).pressed, 'true', 'kept after a reload');
      await takeBuzzes(page);
      await tapKeys(page, session, ['{right}']);
      assert.equal((await takeBuzzes(page)).length, 1, 'a menu key buzzes');
    });
  });

test('with storage switched off the switch holds until the page is loaded again', async function () {
  const noStorage = function () {
    window.testBuzzes = [];
    Navigator.prototype.vibrate = function (pattern) { window.testBuzzes.push(pattern); return true; };
    Object.defineProperty(window, 'localStorage', { get: function () { throw new DOMException('denied', 'SecurityError'); } });
  };
  await withPage({ viewport: kTablet, beforeScripts: noStorage }, async function (page) {
    const session = await page.createCDPSession();
    await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).screen === 'menu'; }, 'the menu');
    await touchAt(session, 'touchStart', await switchCentre(page));
    await touchAt(session, 'touchEnd');
    await support.waitUntil('the switch on', async function () { return (await buzzSwitch(page)).pressed === 'true'; });
    await takeBuzzes(page);
    await tapKeys(page, session, ['{right}']);
    assert.equal((await takeBuzzes(page)).length, 1, 'on for this page');
    await page.reload();
    await support.waitForFirstScreen(page);
    await switchCentre(page);
    assert.equal((await buzzSwitch(page)).pressed, 'false', 'off again after a reload');
  });
});

test('where the device cannot vibrate, no switch is shown', async function () {
  const noVibration = function () { delete Navigator.prototype.vibrate; };
  await withPage({ viewport: kTablet, beforeScripts: noVibration }, async function (page) {
    for (const [keys, screen] of [[[], 'menu'], [['ArrowRight', 'Enter'], 'game']]) {
      for (const key of keys) await page.keyboard.press(key);
      await waitForScene(page, function (wanted) {
        return JSON.parse(window.gurdo.sceneText()).screen === wanted && document.querySelector('button[data-keys]') !== null;
      }, screen, screen);
      await sleep(200);
      assert.equal(await buzzSwitch(page), null, 'no switch at the ' + screen);
    }
  });
});
