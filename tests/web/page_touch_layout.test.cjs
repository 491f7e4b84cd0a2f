// The touch controls in phone and tablet windows, in headless chromium with
// touch: the picture's size against its targets and the controls' places
// in each window, both ways up (screenshots kept in
// build-web/touch-screenshots for looking at); the answers to the game's
// questions on every seat's edge; the menu's Esc, which asks; the end,
// which leaves no control; a finger sliding from pad to pad; keys let go
// when the layout changes; the orientation held round the table.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const support = require('./page_support.cjs');

const held = support.useServerAndBrowser();
const withPage = held.withPage;

const kScreenshotDir = path.join(path.dirname(support.kSiteDir), 'touch-screenshots');
const kTablet = { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

function sceneOf(page) { return page.evaluate(function () { return JSON.parse(window.gurdo.sceneText()); }); }
function sleep(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }

async function waitForScene(page, test, what, arg) {
  await page.waitForFunction(test, { timeout: 15000, polling: 20 }, arg).catch(async function () {
    assert.fail(what + ': the scene is ' + JSON.stringify(await sceneOf(page)));
  });
}

// The centre of the shown button matching a selector, once there.
async function centreOf(page, selector) {
  const handle = await page.waitForFunction(function (wanted) {
    for (const button of document.querySelectorAll(wanted)) {
      if (!button.checkVisibility({ visibilityProperty: true })) continue;
      const box = button.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    }
    return false;
  }, { timeout: 8000, polling: 20 }, selector).catch(function () { return null; });
  assert.ok(handle, 'a shown button ' + selector);
  return handle.jsonValue();
}

async function tap(page, session, point) {
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: point.x, y: point.y, id: 1 }] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function pressKeys(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

// Esc pressed until the game asks whether to quit: while a stage's label
// and tune are on, the game does not read the keys.
async function escUntilAsked(page) {
  for (let tries = 0; tries < 10; ++tries) {
    await page.keyboard.press('Escape');
    const asked = await page.waitForFunction(function () {
      return JSON.parse(window.gurdo.sceneText()).question === 'quit';
    }, { timeout: 1500, polling: 20 }).then(function () { return true; }, function () { return false; });
    if (asked) return;
  }
  assert.fail('Esc does not ask: ' + JSON.stringify(await sceneOf(page)));
}

const kFourPlayers = ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Enter'];

function heldPointers(page) {
  return page.evaluate(function () { return window.gurdo.touch.held().length; });
}

function takenKeys(page, forget) {
  return page.evaluate(function (f) { return window.gurdo.takenKeys(f); }, forget);
}

// Where everything is: the picture, each button, each seat's pads.
function placesOf(page) {
  return page.evaluate(function () {
    const box = function (element) {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const buttons = Array.from(document.querySelectorAll('button')).filter(function (b) {
      return b.checkVisibility({ visibilityProperty: true });
    });
    const help = document.getElementById('help');
    return {
      width: innerWidth, height: innerHeight, ratio: devicePixelRatio,
      canvas: box(document.getElementById('screen')),
      help: box(help), helpText: help.innerText,
      buttons: buttons.map(function (b) {
        return { name: b.getAttribute('aria-label') || b.textContent, keys: b.dataset.keys,
          seat: b.closest('[data-seat]') ? Number(b.closest('[data-seat]').dataset.seat) : 0,
          pad: b.classList.contains('pad'), box: box(b) };
      }),
      scrollWidth: document.scrollingElement.scrollWidth, scrollHeight: document.scrollingElement.scrollHeight,
    };
  });
}

function overlaps(a, b) {
  return a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
}

// Phones and tablets as [width, height, pixel ratio], upright; each is
// also held sideways.
const kPhones = [[360, 640, 3], [390, 844, 3], [412, 915, 2.625]];
const kTablets = [[768, 1024, 2], [820, 1180, 2], [1024, 1366, 2]];

test('in phone and tablet windows the picture meets its targets, the controls leave it whole and each seat its side',
  async function () {
    fs.mkdirSync(kScreenshotDir, { recursive: true });
    const sizes = [];
    for (const [width, height, ratio] of kPhones.concat(kTablets)) {
      const phone = kPhones.some(function (p) { return p[0] === width; });
      sizes.push([width, height, ratio, phone], [height, width, ratio, phone]);
    }
    const screens = [
      { name: 'menu', keys: [] },
      { name: 'calculator', keys: ['Enter'] },
      { name: 'one-player', keys: ['ArrowRight', 'Enter'] },
      { name: 'two-players', keys: ['ArrowRight', 'ArrowRight', 'Enter'] },
      { name: 'four-players', keys: ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Enter'] },
    ];
    // Every window's faults at once, each named by its window and screen.
    const problems = [];
    const check = function (holds, what) { if (!holds) problems.push(what); };
    for (const [width, height, ratio, phone] of sizes) {
      for (const screen of screens) {
        const name = width + 'x' + height + ' ' + screen.name;
        const viewport = { width: width, height: height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true };
        await withPage({ viewport: viewport }, async function (page) {
          for (const key of screen.keys) await page.keyboard.press(key);
          const wanted = screen.name === 'menu' ? 'menu' : screen.name === 'calculator' ? 'calculator' : 'game';
          await waitForScene(page, function (kind) {
            return JSON.parse(window.gurdo.sceneText()).screen === kind &&
              document.querySelector('button[data-keys]') !== null;
          }, name, wanted);
          await sleep(100);
          const places = await placesOf(page);
          await page.screenshot({ path: path.join(kScreenshotDir, width + 'x' + height + '-' + screen.name + '.png') });
          const canvas = places.canvas;
          const scale = (canvas.right - canvas.left) * places.ratio / 320;
          check(scale >= 1 && Math.abs(scale - Math.round(scale)) < 0.005, name + ': a whole scale, not ' + scale);
          check(places.scrollWidth <= width && places.scrollHeight <= height, name + ': nothing to scroll');
          check(places.buttons.length > 0, name + ': controls shown');
          // The targets: a four-player board on the 820x1180 tablet at least
          // 60% of its width; one or two players and the calculator at
          // least 320 px wide on every phone; four players on a phone at
          // least 8 device pixels a cell across, and told a tablet does better.
          const shownWidth = canvas.right - canvas.left;
          if (screen.name === 'four-players' && Math.min(width, height) === 820) {
            check(shownWidth >= 0.6 * 820, name + ': the board is ' + shownWidth + ' px wide');
          }
          if (phone && screen.name !== 'four-players' && screen.name !== 'menu') {
            check(shownWidth >= 320, name + ': the picture is ' + shownWidth + ' px wide');
          }
          if (phone && screen.name === 'four-players') {
            check(shownWidth * places.ratio / 40 >= 8, name + ': a cell is ' + shownWidth * places.ratio / 40 +
              ' device pixels across');
            if (shownWidth < 320) check(/tablet/.test(places.helpText), name + ': says a tablet does better');
          }
          // One line of touch help, under the picture, and no "Join a room" in it.
          check(places.help.bottom - places.help.top <= 20, name + ': the help is one line');
          check(places.help.top >= canvas.bottom - 0.5, name + ': the help is below the picture');
          check(!/Arrows choose|Join a room/.test(places.helpText), name + ': the keyboard\'s help: ' + places.helpText);
          for (const button of places.buttons) {
            const b = button.box;
            check(!overlaps(b, canvas), name + ': ' + button.name + ' is over the picture');
            check(b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height,
              name + ': ' + button.name + ' within the window');
            check(b.right - b.left >= 44 && b.bottom - b.top >= 44, name + ': ' + button.name + ' is too small');
            for (const other of places.buttons) {
              if (other !== button) check(!overlaps(b, other.box), name + ': ' + button.name + ' over ' + other.name);
            }
          }
          if (screen.name === 'four-players') {
            const pads = places.buttons.filter(function (b) { return b.pad; });
            check(pads.length === 8, name + ': eight pads');
            for (const pad of pads) {
              const b = pad.box;
              const side = [null, b.top >= canvas.bottom, b.right <= canvas.left, b.left >= canvas.right,
                b.bottom <= canvas.top][pad.seat];
              check(side, name + ': ' + pad.name + ' on its seat\'s side');
            }
          }
          if (screen.name === 'one-player' || screen.name === 'two-players') {
            const pads = places.buttons.filter(function (b) { return b.pad; });
            check(pads.length === (screen.name === 'one-player' ? 2 : 4), name + ': the pads');
            // The first seat's pads (or the one seat's AIM) to the left of
            // the rest: one player's two thumbs, or two players side by side.
            const first = pads.filter(function (p) { return p.seat === 1 && (screen.name === 'two-players' || /aim/.test(p.name)); });
            const rest = pads.filter(function (p) { return first.indexOf(p) < 0; });
            for (const a of first) {
              for (const b of rest) check(a.box.right <= b.box.left, name + ': ' + a.name + ' left of ' + b.name);
            }
          }
        });
      }
    }
    assert.deepEqual(problems, [], 'in these windows');
  });

// The shown buttons named by their accessible name, with the seat whose
// edge each is on (0 for none).
function shownAnswers(page) {
  return page.evaluate(function () {
    return Array.from(document.querySelectorAll('button[data-keys="y"], button[data-keys="n"]')).filter(function (b) {
      return b.checkVisibility({ visibilityProperty: true });
    }).map(function (b) {
      const seat = b.closest('[data-seat]');
      return { name: b.getAttribute('aria-label'), text: b.innerText.replace(/\s+/g, ' ').trim(),
        seat: seat ? Number(seat.dataset.seat) : 0 };
    }).sort(function (a, b) { return a.seat - b.seat || (a.name.endsWith('Yes') ? -1 : 1); });
  });
}

test('the quit and try-again questions are answered on every seat\'s edge by keys that name them', async function () {
  await withPage({ viewport: kTablet }, async function (page) {
    const session = await page.createCDPSession();
    await pressKeys(page, kFourPlayers);
    await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).screen === 'game'; }, 'the game');
    assert.deepEqual(await shownAnswers(page), [], 'no answers while nothing is asked');
    await escUntilAsked(page);
    const byQuestion = function (question) {
      const found = [];
      for (let seat = 1; seat <= 4; ++seat) found.push({ name: question + ' Yes', seat: seat }, { name: question + ' No', seat: seat });
      return found;
    };
    // The controls follow the program's scene at the page's next frame.
    const answersFor = async function (question) {
      const wanted = JSON.stringify(byQuestion(question));
      await support.waitUntil('the answers to ' + question, async function () {
        return JSON.stringify((await shownAnswers(page)).map(function (a) { return { name: a.name, seat: a.seat }; })) === wanted;
      }).catch(function () { /* the assertion below says what was shown */ });
      return shownAnswers(page);
    };
    const quit = await answersFor('Quit?');
    assert.deepEqual(quit.map(function (a) { return { name: a.name, seat: a.seat }; }), byQuestion('Quit?'));
    for (const answer of quit) assert.equal(answer.text, answer.name, 'the label says it too');
    // Seat 3's Yes quits, and the game asks to try again; seat 4's No
    // goes back to the menu.
    await tap(page, session, await centreOf(page, '[data-seat="3"] button[data-keys="y"]'));
    await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).question === 'again'; }, 'Yes quits');
    assert.deepEqual((await answersFor('Again?')).map(function (a) { return { name: a.name, seat: a.seat }; }),
      byQuestion('Again?'));
    await tap(page, session, await centreOf(page, '[data-seat="4"] button[data-keys="n"]'));
    await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).screen === 'menu'; }, 'No ends the game');
  });
});

test('the menu\'s Esc asks before it ends the program, and the end leaves no control but a large Start again',
  async function () {
    await withPage({ viewport: kPhone }, async function (page) {
      const session = await page.createCDPSession();
      await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).screen === 'menu'; }, 'the menu');
      const esc = await centreOf(page, 'button[data-keys="\\\\e"]');
      await tap(page, session, esc);
      const escLabel = function () {
        return page.evaluate(function () { return document.querySelector('button[data-keys="\\\\e"]').textContent; });
      };
      await support.waitUntil('Esc to ask', async function () { return (await escLabel()).includes('?'); })
        .catch(function () { /* the assertion below says what was shown */ });
      await sleep(500);
      assert.equal(await page.evaluate(function () { return window.gurdo.exitCode(); }), null, 'one tap does not end it');
      assert.equal(await takenKeys(page, false), '', 'nor types Esc');
      assert.match(await escLabel(), /\?/, 'it asks');
      await tap(page, session, esc);
      await page.waitForFunction(function () { return window.gurdo.exitCode() !== null; }, { timeout: 5000 });
      await sleep(200);
      const shown = await page.evaluate(function () {
        return Array.from(document.querySelectorAll('button')).filter(function (b) {
          return b.checkVisibility({ visibilityProperty: true });
        }).map(function (b) {
          const box = b.getBoundingClientRect();
          return { name: b.textContent, width: box.width, height: box.height };
        });
      });
      assert.deepEqual(shown.map(function (b) { return b.name; }), ['Start again'], 'only Start again is left');
      assert.ok(shown[0].width >= 44 && shown[0].height >= 44, 'Start again is a finger\'s size: ' + JSON.stringify(shown[0]));
    });
  });

test('a finger sliding from AIM onto FIRE presses FIRE, and a change of layout lets go of every key', async function () {
  await withPage({ viewport: kTablet }, async function (page) {
    const session = await page.createCDPSession();
    await pressKeys(page, ['ArrowRight', 'Enter']);
    await waitForScene(page, function () {
      return JSON.parse(window.gurdo.sceneText()).screen === 'game' && document.querySelectorAll('.pad').length === 2;
    }, 'a one-player game');
    const keys = await page.evaluate(function () {
      const seat = JSON.parse(window.gurdo.sceneText()).seats[0];
      return { aim: seat.aimKeys, fire: seat.fireKeys };
    });
    const aim = await centreOf(page, '.pad.aim');
    const fire = await centreOf(page, '.pad.fire');
    const down = function () {
      return page.evaluate(function () {
        return Array.from(document.querySelectorAll('.pad.down')).map(function (b) { return b.dataset.keys; });
      });
    };
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: aim.x, y: aim.y, id: 1 }] });
    assert.deepEqual(await down(), [keys.aim]);
    for (let i = 1; i <= 8; ++i) {
      await session.send('Input.dispatchTouchEvent', { type: 'touchMove',
        touchPoints: [{ x: aim.x + (fire.x - aim.x) * i / 8, y: aim.y + (fire.y - aim.y) * i / 8, id: 1 }] });
    }
    assert.deepEqual(await down(), [keys.fire], 'FIRE is pressed, AIM let go');
    assert.equal(await heldPointers(page), 1);
    await takenKeys(page, true);
    await support.waitUntil('FIRE repeating', async function () {
      return (await takenKeys(page, false)).split(keys.fire).length > 2;
    }, 8000);
    assert.ok(!(await takenKeys(page, false)).includes(keys.aim), 'AIM no longer repeats');

    // The device turned with the finger still down: every key let go.
    await page.setViewport(Object.assign({}, kTablet, { width: kTablet.height, height: kTablet.width }));
    // The page hears of its new size in its own time.
    await support.waitUntil('the keys let go', async function () { return (await heldPointers(page)) === 0; })
      .catch(function () { /* the assertion below says how many are held */ });
    assert.equal(await heldPointers(page), 0, 'let go at the new layout');
    await takenKeys(page, true);
    await sleep(1200);
    assert.equal(await takenKeys(page, false), '', 'nothing repeats after the turn');
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  });
});

test('the orientation is held while three or four play, where the browser allows it, and let go after', async function () {
  for (const players of [2, 4]) {
    await withPage({ viewport: kTablet }, async function (page) {
      // The browser's lock, recorded (headless chromium allows none).
      await page.evaluate(function () {
        window.testLocks = [];
        screen.orientation.lock = function (type) { window.testLocks.push('lock ' + type); return Promise.resolve(); };
        screen.orientation.unlock = function () { window.testLocks.push('unlock'); };
      });
      const keys = [];
      for (let i = 0; i < players; ++i) keys.push('ArrowRight');
      await pressKeys(page, keys.concat(['Enter']));
      await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).screen === 'game'; }, 'the game');
      await sleep(300);
      const type = await page.evaluate(function () { return screen.orientation.type; });
      const locks = function () { return page.evaluate(function () { return window.testLocks; }); };
      // The controls, and the lock with them, follow the scene at the
      // page's next frame.
      const locksCome = async function (wanted) {
        await support.waitUntil('the locks ' + wanted, async function () { return JSON.stringify(await locks()) === JSON.stringify(wanted); })
          .catch(function () { /* the assertion below says what was asked for */ });
        return locks();
      };
      assert.deepEqual(await locksCome(players >= 3 ? ['lock ' + type] : []), players >= 3 ? ['lock ' + type] : [],
        players + ' players');
      // Out of the game to the menu.
      await escUntilAsked(page);
      await page.keyboard.press('y');
      await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).question === 'again'; }, 'quit');
      await page.keyboard.press('n');
      await waitForScene(page, function () { return JSON.parse(window.gurdo.sceneText()).screen === 'menu'; }, 'the menu');
      await sleep(300);
      const atMenu = players >= 3 ? ['lock ' + type, 'unlock'] : [];
      assert.deepEqual(await locksCome(atMenu), atMenu, players + ' players, at the menu');
    });
  }
});
