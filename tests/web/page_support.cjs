// What the page's tests and its benchmark share: a static server for the
// built site on 127.0.0.1, headless chromium, and gurdo-sim runs to compare
// the page with.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const kSourceDir = path.resolve(__dirname, '..', '..');

const kContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of one folder, nothing above it, on a free port.
function startServer(siteDir) {
  const root = path.resolve(siteDir);
  const server = http.createServer(function (request, response) {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, urlPath === '/' ? 'index.html' : urlPath);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const type = kContentTypes[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise(function (resolve) {
    server.listen(0, '127.0.0.1', function () {
      resolve({
        url: 'http://127.0.0.1:' + server.address().port + '/',
        close: function () { return new Promise(function (done) { server.close(done); }); },
      });
    });
  });
}

// Debian's chromium, headless; its sandbox cannot start as root. options:
// puppeteer's launch options over these (another executablePath, pipe).
function launchBrowser(options = {}) {
  const args = ['--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch(Object.assign({
    executablePath: process.env.GURDO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: args,
  }, options));
}

// A page in a fresh profile (empty localStorage), the site loaded and its
// first screen shown. storedSettings: a text put under the settings key
// before the program starts, or undefined for none; viewport: the window's
// size, as puppeteer's setViewport takes it; beforeScripts: a function run
// in each document the page loads before the page's own scripts.
async function openPage(browser, siteUrl, options = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  // Whatever goes wrong in the page's scripts, for the test to look at.
  page.pageErrors = [];
  page.on('pageerror', function (error) { page.pageErrors.push(error.message); });
  page.on('console', function (message) {
    if (message.type() === 'error') page.pageErrors.push(message.text());
  });
  if (options.storedSettings !== undefined) {
    await page.evaluateOnNewDocument(function (text) {
      if (!sessionStorage.getItem('gurdo-test-seeded')) {
        localStorage.setItem('gurdo.cfg', text);
        sessionStorage.setItem('gurdo-test-seeded', '1');
      }
    }, options.storedSettings);
  }
  if (options.beforeScripts) await page.evaluateOnNewDocument(options.beforeScripts);
  if (options.viewport) await page.setViewport(options.viewport);
  await page.goto(siteUrl + (options.query || ''));
  await waitForFirstScreen(page);
  return { context: context, page: page };
}

async function waitForFirstScreen(page) {
  await page.waitForFunction('window.gurdo && window.gurdo.firstScreenMs() !== null',
    { timeout: 10000 });
}

// Runs gurdo-sim on a script in a folder of its own, the settings file
// given as bytes (or none); returns its output and the file it left.
function runSim(script, settingsBytes) {
  const simPath = process.env.GURDO_SIM;
  if (!simPath) throw new Error('GURDO_SIM must name the gurdo-sim program');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gurdo-web-sim-'));
  try {
    const file = path.join(dir, 'gurdo.cfg');
    if (settingsBytes !== undefined) fs.writeFileSync(file, settingsBytes);
    const output = childProcess.execFileSync(simPath, [], { cwd: dir, input: script }).toString();
    const left = fs.existsSync(file) ? fs.readFileSync(file) : null;
    return { output: output, settings: left };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The dumps of a gurdo-sim output, without their "screen @T" headings.
function simDumps(output, name) {
  const lines = output.split('\n');
  const dumps = [];
  for (let i = 0; i < lines.length; ++i) {
    if (lines[i].startsWith(name + ' @')) dumps.push(lines.slice(i + 1, i + 17).join('\n') + '\n');
  }
  return dumps;
}

// The 8x16 font as the program's source holds it: 16 rows a glyph, bit 7
// the leftmost pixel.
function readFont() {
  const text = fs.readFileSync(path.join(kSourceDir, 'src/pc/pixels/pc_font.cpp'), 'utf8');
  const font = [];
  for (const match of text.matchAll(/\{((?:\s*0x[0-9A-Fa-f]{2},?){16})\s*\},\s*\/\/ 0x([0-9A-Fa-f]{2})/g)) {
    font[parseInt(match[2], 16)] = match[1].split(',').map(function (v) { return parseInt(v, 16); });
  }
  if (font.filter(Boolean).length !== 256) throw new Error('the font lacks glyphs');
  return font;
}

function readLook(name) {
  const text = fs.readFileSync(path.join(kSourceDir, 'src/pc/pixels/screen_picture.h'), 'utf8');
  const match = text.match(new RegExp('\\{"' + name + '", \\{(0x[0-9A-F]{8}), (0x[0-9A-F]{8}), (0x[0-9A-F]{8})\\}\\}'));
  if (!match) throw new Error('no look ' + name);
  const rgba = function (hex) {
    const v = parseInt(hex, 16);
    return [(v >>> 16) & 255, (v >>> 8) & 255, v & 255, (v >>> 24) & 255];
  };
  return { dark: rgba(match[1]), normal: rgba(match[2]), bright: rgba(match[3]) };
}

// The built site, or the one GURDO_SITE names.
const kSiteDir = process.env.GURDO_SITE ||
  path.join(path.resolve(__dirname, '..', '..'), 'build-web', 'site');

// One local server and one browser for a test file, started before its
// tests and closed after them; withPage runs a body on a fresh page and
// fails on any error the page threw.
function useServerAndBrowser() {
  // Asked for here, so that the benchmark, which is no test file, does not
  // load the test runner.
  const { before, after } = require('node:test');
  const assert = require('node:assert/strict');
  const held = { server: null, browser: null };
  before(async function () {
    held.server = await startServer(kSiteDir);
    held.browser = await launchBrowser();
  });
  after(async function () {
    if (held.browser) await held.browser.close();
    if (held.server) await held.server.close();
  });
  held.withPage = async function (options, body) {
    const { context, page } = await openPage(held.browser, held.server.url, options);
    try {
      await body(page);
      assert.deepEqual(page.pageErrors, [], 'errors in the page');
    } finally {
      await context.close();
    }
  };
  return held;
}

// Polls `condition` (which may be async) every 50 ms until it holds; throws
// naming `what` after timeoutMs.
async function waitUntil(what, condition, timeoutMs = 20000) {
  const giveUp = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > giveUp) throw new Error('timed out waiting for ' + what);
    await new Promise(function (resolve) { setTimeout(resolve, 50); });
  }
}

// The window's text on the page, as gurdo-sim's screen dump prints it.
function screenOf(page) { return page.evaluate(function () { return window.gurdo.screen(); }); }

// Waits until the page shows this screen; on a timeout, fails showing what
// it showed instead.
async function waitForScreen(page, expected, what) {
  const assert = require('node:assert/strict');
  try {
    await page.waitForFunction(function (text) { return window.gurdo.screen() === text; },
      { timeout: 8000, polling: 20 }, expected);
  } catch (error) {
    assert.equal(await screenOf(page), expected, what);
  }
}

// A port that was free a moment ago.
function freePort() {
  return new Promise(function (resolve) {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', function () {
      const port = server.address().port;
      server.close(function () { resolve(port); });
    });
  });
}

module.exports = {
  kSiteDir, useServerAndBrowser, startServer, launchBrowser, openPage, waitForFirstScreen, runSim,
  simDumps, readFont, readLook, waitUntil, screenOf, waitForScreen, freePort,
};
