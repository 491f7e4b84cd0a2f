// make bench, the browser page: the site's weight gzipped, the time to its
// first screen (from the network and from the cache), how busy the page
// keeps the browser's main thread at the setup menu and in a four-player
// game (by keys, and by touch on the pads), and a touch's way to the
// keyboard buffer (with what the browser alone spends on the same touches,
// for reference), in headless chromium. Prints
// rows of run_bench.sh's table. Needs GURDO_SITE (the built site) and
// puppeteer-core on NODE_PATH, as the Makefile's bench target sets them.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const support = require('../tests/web/page_support.cjs');

const kSiteDir = process.env.GURDO_SITE;
const kLoads = 10;
const kMenuSeconds = 10;
const kGameSeconds = 20;
const kKeyEveryMs = 250;

// A row of the table; with no target (op null) a measure for reference.
function row(name, value, unit, op, target) {
  if (op === null) {
    console.log(name.padEnd(58) + ' ' + String(value).padStart(12) + ' ' + unit.padEnd(6) + '    ' +
      ''.padEnd(10) + ' (reference)');
    return;
  }
  const met = op === '<' ? value < target : value > target;
  console.log(name.padEnd(58) + ' ' + String(value).padStart(12) + ' ' + unit.padEnd(6) + ' ' +
    op.padStart(2) + ' ' + String(target).padEnd(10) + ' ' + (met ? 'met' : 'MISSED'));
}

function siteGzipKb() {
  let bytes = 0;
  for (const name of fs.readdirSync(kSiteDir)) {
    bytes += zlib.gzipSync(fs.readFileSync(path.join(kSiteDir, name)), { level: 9 }).length;
  }
  return Math.round(bytes / 100) / 10;
}

function median(values) {
  const sorted = values.slice().sort(function (a, b) { return a - b; });
  const middle = sorted.length / 2;
  return sorted.length % 2 ? sorted[Math.floor(middle)] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The main thread's task time as a share of the wall time, while `during`
// runs for `seconds`.
async function mainThreadPercent(page, seconds, during) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const taskSeconds = async function () {
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find(function (m) { return m.name === 'TaskDuration'; }).value;
  };
  const startTask = await taskSeconds();
  const startWall = process.hrtime.bigint();
  await during(seconds * 1000);
  const task = await taskSeconds() - startTask;
  const wall = Number(process.hrtime.bigint() - startWall) / 1e9;
  await session.detach();
  return Math.round(task / wall * 1000) / 10;
}

function sleep(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }

// The pads' boxes on the page, in CSS pixels.
function padBoxes(page) {
  return page.evaluate(function () {
    return Array.from(document.querySelectorAll('.pad')).map(function (pad) {
      const box = pad.getBoundingClientRect();
      return { left: box.left, top: box.top, width: box.width, height: box.height };
    });
  });
}

// Two fingers down on two seats' pads, then up, four times a second: every
// pad in turn, for `ms`.
function pressingFingers(page, pads) {
  return async function (ms) {
    const session = await page.createCDPSession();
    const end = Date.now() + ms;
    for (let i = 0; Date.now() < end; ++i) {
      const points = [pads[i % 8], pads[(i + 3) % 8]].map(function (p, id) { return { x: p.x, y: p.y, id: id }; });
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
      await sleep(kKeyEveryMs / 2);
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await sleep(kKeyEveryMs / 2);
    }
    await session.detach();
  };
}

// What the browser itself spends on the same fingers: a page of nothing but
// eight buttons where the pads were, each lit while pressed, no program.
async function browserAlonePercent(browser, viewport, boxes) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  const buttons = boxes.map(function (b) {
    return '<button style="left:' + b.left + 'px;top:' + b.top + 'px;width:' + b.width + 'px;height:' +
      b.height + 'px">AIM</button>';
  }).join('');
  await page.setContent('<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1">' +
    '<style>html,body{margin:0;height:100%;background:#000;touch-action:none}' +
    'button{position:absolute;background:#222;color:#ddd;border:1px solid #777;border-radius:12px}' +
    'button.down{background:#aaa;color:#000}</style><body>' + buttons + '<script>' +
    'document.addEventListener("pointerdown",function(e){e.preventDefault();' +
    'if(e.target.tagName==="BUTTON")e.target.classList.add("down");});' +
    'document.addEventListener("pointerup",function(e){if(e.target.tagName==="BUTTON")' +
    'e.target.classList.remove("down");});</script>');
  const pads = boxes.map(function (b) { return { x: b.left + b.width / 2, y: b.top + b.height / 2 }; });
  const percent = await mainThreadPercent(page, kGameSeconds, pressingFingers(page, pads));
  await context.close();
  return percent;
}

// The touch rows, on a tablet-sized touch screen: how long from a touch to
// its key in the keyboard buffer and whether within the touch's frame, the
// main thread in a four-player game while fingers press the pads, and the
// first screen of a page started from its worker's cache.
async function touchRows(browser, server) {
  const viewport = { width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const game = await support.openPage(browser, server.url, { viewport: viewport });
  const page = game.page;
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown',
    'ArrowLeft', 'Enter']) {
    await page.keyboard.press(key);
  }
  await page.waitForFunction(function () { return document.querySelectorAll('.pad').length === 8; },
    { timeout: 10000 });
  // Each touch: the time from its event to the page's return from holding
  // its keys (the key is then in the buffer), and whether no frame came
  // between. One frame callback a touch tells that: a callback at every
  // frame would keep the page drawing all the time, and that is not the
  // page's own work.
  await page.evaluate(function () {
    window.benchTouches = [];
    let start = null;
    document.addEventListener('pointerdown', function (event) {
      const touch = { framed: false, stamp: event.timeStamp, handled: performance.now() };
      requestAnimationFrame(function () { touch.framed = true; });
      start = touch;
    }, { capture: true });
    window.addEventListener('pointerdown', function () {
      if (start === null || !document.querySelector('.touch-key.down')) return;
      const now = performance.now();
      window.benchTouches.push({ ms: now - start.stamp, pageMs: now - start.handled, sameFrame: !start.framed });
      start = null;
    });
  });
  const pads = (await padBoxes(page)).map(function (box) {
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  const busyPercent = await mainThreadPercent(page, kGameSeconds, pressingFingers(page, pads));
  const touches = await page.evaluate(function () { return window.benchTouches; });
  const boxes = await padBoxes(page);
  await game.context.close();
  const floorPercent = await browserAlonePercent(browser, viewport, boxes);

  const cached = [];
  const kept = await support.openPage(browser, server.url);
  await kept.page.waitForFunction(async function () {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration && registration.active && registration.active.state === 'activated';
  }, { timeout: 15000, polling: 100 });
  for (let i = 0; i < kLoads; ++i) {
    await kept.page.reload();
    await support.waitForFirstScreen(kept.page);
    cached.push(await kept.page.evaluate(function () {
      return navigator.serviceWorker.controller ? window.gurdo.firstScreenMs() : Infinity;
    }));
  }
  await kept.context.close();
  return {
    touches: touches.length,
    medianMs: Math.round(median(touches.map(function (t) { return t.ms; })) * 100) / 100,
    pageSlowestMs: Math.round(Math.max(...touches.map(function (t) { return t.pageMs; })) * 100) / 100,
    sameFramePercent: Math.round(touches.filter(function (t) { return t.sameFrame; }).length / touches.length * 1000) / 10,
    busyPercent: busyPercent,
    floorPercent: floorPercent,
    cachedMedianMs: Math.round(median(cached) * 10) / 10,
    cachedSlowestMs: Math.round(Math.max(...cached) * 10) / 10,
  };
}

(async function () {
  const server = await support.startServer(kSiteDir);
  const browser = await support.launchBrowser();
  try {
    const firstScreens = [];
    for (let i = 0; i < kLoads; ++i) {
      const { context, page } = await support.openPage(browser, server.url);
      firstScreens.push(await page.evaluate(function () { return window.gurdo.firstScreenMs(); }));
      await context.close();
    }

    const menu = await support.openPage(browser, server.url);
    const menuPercent = await mainThreadPercent(menu.page, kMenuSeconds, sleep);
    await menu.context.close();

    // Four players with sound on, from a first start; then each seat's aim
    // and fire keys in turn, and Y for the next game at "Try Again?(Y/N)".
    const game = await support.openPage(browser, server.url);
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight',
      'ArrowDown', 'ArrowDown', 'ArrowLeft', 'Enter']) {
      await game.page.keyboard.press(key);
    }
    const playKeys = 'cbqz397ry';
    const gamePercent = await mainThreadPercent(game.page, kGameSeconds, async function (ms) {
      const end = Date.now() + ms;
      for (let i = 0; Date.now() < end; ++i) {
        await game.page.keyboard.press(playKeys[i % playKeys.length]);
        await sleep(kKeyEveryMs);
      }
    });
    await game.context.close();

    const touch = await touchRows(browser, server);

    row('web page: the site gzipped (manifest, icons, worker included)', siteGzipKb(), 'kB', '<', 150);
    row('web page: load to the first screen, median of ' + kLoads,
      Math.round(median(firstScreens) * 10) / 10, 'ms', '<', 300);
    row('web page: load to the first screen, slowest of ' + kLoads,
      Math.round(Math.max(...firstScreens) * 10) / 10, 'ms', '<', 300);
    row('web page: setup menu, main thread busy (' + kMenuSeconds + ' s)', menuPercent, '%', '<', 2);
    row('web page: four-player game, sound on, main thread busy (' + kGameSeconds + ' s)',
      gamePercent, '%', '<', 2);
    // From the event's time stamp (the browser's input routing included),
    // and the page's own part, from its first listener to the key held.
    row('web page: touch to the key in the buffer, median of ' + touch.touches, touch.medianMs, 'ms', '<', 16.7);
    row('web page: touch handled to the key in the buffer, slowest', touch.pageSlowestMs, 'ms', '<', 16.7);
    row('web page: touches whose key was in the buffer in their own frame', touch.sameFramePercent, '%', '>', 99.9);
    row('web page: four-player game, 8 pads, fingers pressing, main thread busy (' + kGameSeconds + ' s)',
      touch.busyPercent, '%', '<', 2);
    // The browser's own share of that, and the page's above it.
    row('browser alone: 8 bare buttons lit while pressed, the same fingers, main thread busy',
      touch.floorPercent, '%', null);
    row('web page: the same game and fingers, above the browser alone',
      Math.round((touch.busyPercent - touch.floorPercent) * 10) / 10, '%', '<', 2);
    row('web page: first screen from the cache, median of ' + kLoads, touch.cachedMedianMs, 'ms', '<', 300);
    row('web page: first screen from the cache, slowest of ' + kLoads, touch.cachedSlowestMs, 'ms', '<', 300);
  } finally {
    await browser.close();
    await server.close();
  }
})().catch(function (error) {
  console.error(error);
  process.exit(1);
});
