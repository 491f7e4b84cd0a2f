// make bench, the browser page: the site's weight gzipped, the time to its
// first screen, and how busy the page keeps the browser's main thread at
// the setup menu and in a four-player game, in headless chromium. Prints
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

function row(name, value, unit, op, target) {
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

    row('web page: the site gzipped', siteGzipKb(), 'kB', '<', 150);
    row('web page: load to the first screen, median of ' + kLoads,
      Math.round(median(firstScreens) * 10) / 10, 'ms', '<', 300);
    row('web page: load to the first screen, slowest of ' + kLoads,
      Math.round(Math.max(...firstScreens) * 10) / 10, 'ms', '<', 300);
    row('web page: setup menu, main thread busy (' + kMenuSeconds + ' s)', menuPercent, '%', '<', 2);
    row('web page: four-player game, sound on, main thread busy (' + kGameSeconds + ' s)',
      gamePercent, '%', '<', 2);
  } finally {
    await browser.close();
    await server.close();
  }
})().catch(function (error) {
  console.error(error);
  process.exit(1);
});
