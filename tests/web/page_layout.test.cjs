// The page around the program in a real browser: the picture and its line of
// help in windows of every size, the page held still under touch, and the
// page opened as a file.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const url = require('node:url');
const support = require('./page_support.cjs');

const { kSiteDir } = support;
const kPictureWidth = 320;
const kPictureHeight = 256;

const held = support.useServerAndBrowser();
const withPage = held.withPage;

// Where the picture and the help line are, and what else the page holds.
function layoutOf(page) {
  return page.evaluate(function () {
    const box = function (element) {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const canvas = document.getElementById('screen');
    const help = document.getElementById(canvas.getAttribute('aria-describedby'));
    return {
      width: window.innerWidth, height: window.innerHeight, ratio: window.devicePixelRatio,
      canvas: box(canvas), help: help ? box(help) : null, helpText: help ? help.textContent : '',
      helpHidden: help ? help.closest('[aria-hidden="true"]') !== null ||
        getComputedStyle(help).display === 'none' || getComputedStyle(help).visibility !== 'visible' : true,
      scrollWidth: document.scrollingElement.scrollWidth,
      scrollHeight: document.scrollingElement.scrollHeight,
    };
  });
}

function inside(inner, width, height) {
  return inner.left >= 0 && inner.top >= 0 && inner.right <= width && inner.bottom <= height;
}

function apart(a, b) {
  return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

test('the whole picture and the help line fit every window, side by side', async function () {
  const viewports = [
    { width: 300, height: 240 },
    { width: 320, height: 480 },
    { width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    { width: 640, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    { width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    { width: 1024, height: 768 },
    { width: 1280, height: 720 },
    { width: 1366, height: 768 },
    { width: 1920, height: 1080 },
  ];
  for (const viewport of viewports) {
    const name = viewport.width + 'x' + viewport.height;
    await withPage({ viewport: viewport }, async function (page) {
      const layout = await layoutOf(page);
      const canvas = layout.canvas;
      const width = canvas.right - canvas.left;
      const height = canvas.bottom - canvas.top;
      assert.ok(inside(canvas, layout.width, layout.height), name + ': the picture within the window ' +
        JSON.stringify(layout));
      assert.ok(Math.abs(width / height - kPictureWidth / kPictureHeight) < 0.01,
        name + ': the picture keeps its shape');
      assert.ok(Math.abs(canvas.left - (layout.width - canvas.right)) < 1, name + ': centred');
      const scale = width * layout.ratio / kPictureWidth;
      if (scale >= 1) {
        assert.ok(Math.abs(scale - Math.round(scale)) < 1e-6, name + ': a whole scale, not ' + scale);
      }
      assert.ok(width >= Math.min(kPictureWidth, layout.width) * 0.5, name + ': not needlessly small');
      assert.ok(layout.help, name + ': the picture is described by a line of help');
      assert.equal(layout.helpHidden, false, name + ': the help is shown and read');
      assert.match(layout.helpText, /Arrows choose, Enter starts, Esc leaves/);
      assert.match(layout.helpText, /each seat's keys are\s+shown beside its panel/);
      assert.ok(inside(layout.help, layout.width, layout.height), name + ': the help within the window');
      assert.ok(apart(layout.help, canvas), name + ': the help does not cover the picture');
      assert.ok(layout.scrollWidth <= layout.width && layout.scrollHeight <= layout.height,
        name + ': nothing to scroll');
    });
  }
});

// The picture's pixels on the screen, from a screenshot of the page.
async function shownPixels(page, box) {
  const png = await page.screenshot({ encoding: 'base64', captureBeyondViewport: false });
  return page.evaluate(async function (data, area) {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(area.left, area.top, area.width, area.height).data);
  }, png, box);
}

test('a window smaller than the picture shrinks it with nearest neighbour', async function () {
  const look = support.readLook('amber');
  const colours = new Set([look.dark, look.normal, look.bright].map(function (c) { return c.join(); }));
  await withPage({ viewport: { width: 300, height: 240 }, query: '?look=amber' }, async function (page) {
    const { canvas } = await layoutOf(page);
    // Inside the picture's edges, which may blend with the page.
    const area = { left: Math.ceil(canvas.left) + 1, top: Math.ceil(canvas.top) + 1,
      width: Math.floor(canvas.right - canvas.left) - 3, height: Math.floor(canvas.bottom - canvas.top) - 3 };
    const pixels = await shownPixels(page, area);
    const shown = new Set();
    for (let i = 0; i < pixels.length; i += 4) shown.add(pixels.slice(i, i + 4).join());
    const blended = [...shown].filter(function (c) { return !colours.has(c); });
    assert.deepEqual(blended, [], 'only the look\'s colours');
    assert.ok(shown.size >= 2, 'the picture is shown');
  });
});

// One finger's move across the page, or two fingers spreading, as the
// browser's touch input.
async function touchGesture(session, paths) {
  const steps = paths[0].length;
  const points = function (step) {
    return paths.map(function (p, id) { return { x: p[step][0], y: p[step][1], id: id }; });
  };
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(0) });
  for (let step = 1; step < steps; ++step) {
    await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(step) });
  }
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

function line(from, to, steps) {
  const points = [];
  for (let i = 0; i <= steps; ++i) {
    points.push([from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps]);
  }
  return points;
}

test('under touch the page neither scrolls, zooms, swipes back nor pulls to refresh', async function () {
  const viewports = [
    { width: 300, height: 240, isMobile: true, hasTouch: true },
    { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  ];
  for (const viewport of viewports) {
    const name = viewport.width + 'x' + viewport.height;
    const context = await held.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport(viewport);
      // A page before this one, for a swipe to go back to.
      await page.goto('data:text/html,before');
      await page.goto(held.server.url);
      await support.waitForFirstScreen(page);
      const state = function () {
        return page.evaluate(function () {
          return { href: location.href, history: history.length, x: scrollX, y: scrollY,
            zoom: visualViewport.scale, left: visualViewport.offsetLeft, top: visualViewport.offsetTop,
            running: window.gurdo.exitCode() === null };
        });
      };
      const styles = await page.evaluate(function () {
        const of = function (element) {
          const style = getComputedStyle(element);
          return [style.touchAction, style.overscrollBehaviorX, style.overscrollBehaviorY];
        };
        return { html: of(document.documentElement), body: of(document.body),
          canvas: getComputedStyle(document.getElementById('screen')).touchAction,
          viewport: document.querySelector('meta[name="viewport"]').content };
      });
      assert.deepEqual(styles.html, ['none', 'none', 'none'], name + ': the page\'s own style');
      assert.deepEqual(styles.body, ['none', 'none', 'none'], name + ': the body\'s style');
      const settings = Object.fromEntries(styles.viewport.split(',').map(function (item) {
        return item.trim().split('=');
      }));
      assert.equal(settings['user-scalable'], 'no', name + ': the viewport does not zoom');
      assert.equal(settings['maximum-scale'], '1', name);
      // Whether the page kept the browser from acting on the moves.
      await page.evaluate(function () {
        window.testMoves = { seen: 0, kept: 0 };
        window.addEventListener('touchmove', function (event) {
          window.testMoves.seen += 1;
          if (event.defaultPrevented) window.testMoves.kept += 1;
        }, { passive: true });
      });
      const before = await state();
      const session = await page.createCDPSession();
      const w = viewport.width;
      const h = viewport.height;
      const gestures = {
        'a swipe to the right': [line([5, h / 2], [w - 5, h / 2], 12)],
        'a swipe to the left': [line([w - 5, h / 2], [5, h / 2], 12)],
        'a pull down': [line([w / 2, 5], [w / 2, h - 5], 12)],
        'a pinch open': [line([w / 2 - 10, h / 2], [10, h / 2], 12), line([w / 2 + 10, h / 2], [w - 10, h / 2], 12)],
      };
      for (const [what, paths] of Object.entries(gestures)) {
        await touchGesture(session, paths);
        assert.deepEqual(await state(), before, name + ', ' + what);
      }
      const moves = await page.evaluate(function () { return window.testMoves; });
      assert.ok(moves.seen > 0, name + ': the moves reached the page');
      assert.equal(moves.kept, moves.seen, name + ': every move kept from the browser');
    } finally {
      await context.close();
    }
  }
});

test('the page opened as a file says it must be served, and how', async function () {
  const context = await held.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', function (error) { errors.push(error.message); });
    page.on('console', function (message) { if (message.type() === 'error') errors.push(message.text()); });
    await page.goto(url.pathToFileURL(path.join(kSiteDir, 'index.html')).href);
    const notice = await page.waitForFunction(function () {
      for (const element of document.querySelectorAll('[role="alert"]')) {
        if (element.checkVisibility() && /served/.test(element.textContent)) {
          return element.textContent.replace(/\s+/g, ' ');
        }
      }
      return false;
    }, { timeout: 5000 }).then(function (handle) { return handle.jsonValue(); }).catch(function () { return ''; });
    assert.match(notice, /make web-serve/, 'how to serve it');
    assert.match(notice, /any static server/);
    assert.deepEqual(errors, [], 'no failed load of the program');
  } finally {
    await context.close();
  }
});
