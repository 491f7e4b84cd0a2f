// The page as an installed app: its manifest and icons pass the browser's
// installability checks, its service worker keeps the whole site so that a
// reload with no network starts the program, and a new build's worker
// takes the old one's place.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('./page_support.cjs');

const held = support.useServerAndBrowser();

// A page in a fresh profile on `server` (or in the browser's own profile,
// which is not incognito: apps install only from there), its worker in
// charge and its cache filled.
async function openKept(server, ownProfile) {
  const context = ownProfile ? held.browser.defaultBrowserContext() : await held.browser.createBrowserContext();
  const page = await context.newPage();
  page.pageErrors = [];
  page.on('pageerror', function (error) { page.pageErrors.push(error.message); });
  await page.goto(server.url);
  await support.waitForFirstScreen(page);
  await page.waitForFunction(async function () {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration && registration.active && registration.active.state === 'activated';
  }, { timeout: 15000, polling: 100 });
  return { context: context, page: page };
}

function cachesOf(page) {
  return page.evaluate(async function () {
    const found = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      found[name] = (await cache.keys()).map(function (request) { return new URL(request.url).pathname; }).sort();
    }
    return found;
  });
}

// The width and height a PNG's header gives.
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('the manifest and icons leave nothing in the way of installing', async function () {
  const manifest = JSON.parse(fs.readFileSync(path.join(support.kSiteDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.start_url, './');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
  for (const icon of manifest.icons) {
    const [width, height] = pngSize(fs.readFileSync(path.join(support.kSiteDir, icon.src)));
    assert.equal(width + 'x' + height, icon.sizes, icon.src);
  }
  assert.deepEqual(manifest.icons.map(function (icon) { return icon.sizes; }).sort(), ['192x192', '512x512']);
  assert.deepEqual(pngSize(fs.readFileSync(path.join(support.kSiteDir, 'icon-180.png'))), [180, 180],
    'the icon for iOS home screens');
  const { page } = await openKept(held.server, true);
  try {
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const links = await page.evaluate(function () {
      return ['manifest', 'apple-touch-icon'].map(function (rel) {
        const link = document.querySelector('link[rel="' + rel + '"]');
        return link ? link.getAttribute('href') : null;
      });
    });
    assert.deepEqual(links, ['manifest.webmanifest', 'icon-180.png']);
  } finally {
    await page.close();
  }
});

test('after one visit the program starts from the cache with no network', async function () {
  const server = await support.startServer(support.kSiteDir);
  const sim = support.runSim('screen\n');
  const { context, page } = await openKept(server);
  try {
    const kept = Object.values(await cachesOf(page));
    assert.equal(kept.length, 1, 'one cache');
    const files = fs.readdirSync(support.kSiteDir).filter(function (name) { return name !== 'service_worker.js'; });
    for (const name of files) assert.ok(kept[0].includes('/' + name), name + ' kept');
    await server.close();
    await page.setOfflineMode(true);
    await page.reload();
    await support.waitForFirstScreen(page);
    assert.equal(await page.evaluate(function () { return window.gurdo.screen(); }), support.simDumps(sim.output, 'screen')[0]);
    // The page with a look asked for is the same page.
    await page.goto(server.url + '?look=green');
    await support.waitForFirstScreen(page);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await context.close();
  }
});

test('a new build\'s worker replaces the old one and its cache', async function () {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gurdo-site-'));
  fs.cpSync(support.kSiteDir, dir, { recursive: true });
  const server = await support.startServer(dir);
  try {
    const { context, page } = await openKept(server);
    try {
      const [oldName] = Object.keys(await cachesOf(page));
      // What the next build writes: a changed file, and the worker named
      // after the new hash.
      fs.appendFileSync(path.join(dir, 'gurdo_touch.css'), '\n/* the next build */\n');
      const worker = path.join(dir, 'service_worker.js');
      fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(oldName, 'gurdo-nextbuild'));
      await page.reload();
      await support.waitForFirstScreen(page);
      await page.waitForFunction(async function () {
        const names = await caches.keys();
        if (names.length !== 1 || names[0] !== 'gurdo-nextbuild') return false;
        const style = await (await caches.open('gurdo-nextbuild')).match('gurdo_touch.css');
        return style !== undefined && (await style.text()).includes('the next build');
      }, { timeout: 15000, polling: 100 }).catch(async function () {
        assert.fail('the caches are ' + JSON.stringify(Object.keys(await cachesOf(page))));
      });
    } finally {
      await context.close();
    }
  } finally {
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// web/site_files.txt as [name, where it comes from] pairs.
function listedSiteFiles() {
  const text = fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'site_files.txt'), 'utf8');
  return text.split('\n').filter(function (line) { return !/^\s*(#|$)/.test(line); })
    .map(function (line) { return line.trim().split(/\s+/).slice(0, 2); });
}

test('the built site holds exactly the listed files, and the page runs the listed scripts in order',
  async function () {
    const listed = listedSiteFiles();
    assert.deepEqual(fs.readdirSync(support.kSiteDir).sort(), listed.map(function (f) { return f[0]; }).sort());
    const scripts = listed.filter(function (f) { return f[1] === 'script'; }).map(function (f) { return f[0]; });
    await held.withPage({}, async function (page) {
      const ran = await page.evaluate(function () {
        return Array.from(document.scripts).map(function (s) { return s.getAttribute('src'); });
      });
      // The page's own scripts, then the program, which the page loads.
      assert.deepEqual(ran, scripts.concat(['gurdo.js']));
    });
    const worker = fs.readFileSync(path.join(support.kSiteDir, 'service_worker.js'), 'utf8');
    const kept = JSON.parse(worker.match(/const kSiteFiles = (\[.*\]);/)[1].replace(/'/g, '"'));
    assert.deepEqual(kept.sort(), ['./'].concat(listed.map(function (f) { return f[0]; })
      .filter(function (name) { return name !== 'service_worker.js'; })).sort(), 'the worker keeps the rest');
  });
