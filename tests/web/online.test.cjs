// The page in a game room: the real program hosts the room in a private
// tmux server and serves the site on the room's port; headless chromium
// loads the page from there and takes seat 2 of a two-player game, and a
// second page joins by the Join form and takes seat 3. The
// host's site is its listed files only; a page from another origin is
// turned away; the page's picture at the end is the host's, its log the
// host's byte for byte, and gurdo-sim replays that log. The first page has
// settings of its own stored (another choice, a high score): it plays the
// host's, and its storage is left as it was. A page loaded again mid-game
// takes its seat back. A seated page runs ahead of the relay in a game and
// goes back for the host's keys; with its Join form's switch off it plays
// in lockstep.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const support = require('./page_support.cjs');
const { waitUntil, freePort } = support;

const kCode = 'pageroomtest';
// A page's own stored settings record: one player, contest play, a high
// score of 4321 (its check byte 0x36); the host has none.
const kOwnSettings = '010100e110000036';
const kSimPath = process.env.GURDO_SIM;
const kGurdoPath = process.env.GURDO || (kSimPath && path.join(path.dirname(kSimPath), 'gurdo'));

// The host: the real program in a pane of a tmux server of its own.
class Host {
  constructor(dir, port, code = kCode) {
    this.dir = dir;
    this.port = port;
    this.socket = path.join(dir, 'tmux.sock');
    const script = path.join(dir, 'host.sh');
    fs.writeFileSync(script,
      'cd ' + dir + '\n' +
      'LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy ' + kGurdoPath + ' --host ' + port + ' --code ' + code +
      ' --site ' + support.kSiteDir + ' --record host.log 2> stderr.txt\n' +
      'echo $? > exit.code\nexec sleep 60\n');
    this.tmux(['-f', '/dev/null', 'new-session', '-d', '-x', '80', '-y', '25', '-s', 'main', 'sh ' + script,
      ';', 'set', '-s', 'escape-time', '10']);
  }
  tmux(args) { return childProcess.execFileSync('tmux', ['-S', this.socket].concat(args)).toString(); }
  screen() { return this.tmux(['capture-pane', '-p', '-t', 'main']); }
  keys(...keys) { this.tmux(['send-keys', '-t', 'main'].concat(keys)); }
  file(name) {
    const file = path.join(this.dir, name);
    return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  }
  stop() {
    try { this.tmux(['kill-server']); } catch (error) { /* already gone */ }
  }
}

// One raw request, the path sent as it is (no client tidies it up);
// the status code the host answers with, and the body.
// Each raw request from an address of its own (127.0.0.10 and up), so the
// host's limit of new connections an address leaves the page's alone.
let rawGets = 0;
function rawGet(port, requestPath) {
  return new Promise(function (resolve, reject) {
    const localAddress = '127.0.0.' + (10 + (rawGets++ % 200));
    const socket = net.connect({ port: port, host: '127.0.0.1', localAddress: localAddress });
    let answer = Buffer.alloc(0);
    socket.on('connect', function () {
      socket.write('GET ' + requestPath + ' HTTP/1.1\r\nHost: 127.0.0.1:' + port + '\r\nConnection: close\r\n\r\n');
    });
    socket.on('data', function (data) { answer = Buffer.concat([answer, data]); });
    socket.on('error', reject);
    socket.on('close', function () {
      const text = answer.toString('latin1');
      const match = text.match(/^HTTP\/1\.[01] (\d{3})/);
      const split = answer.indexOf('\r\n\r\n');
      resolve({ status: match ? Number(match[1]) : 0, body: split >= 0 ? answer.subarray(split + 4) : Buffer.alloc(0) });
    });
  });
}

// Esc on the host asks to quit, but only cuts a sound short while one
// plays: pressed again until the question shows.
async function askToQuit(host) {
  let asked = false;
  for (let attempt = 0; attempt < 15 && !asked; ++attempt) {
    host.keys('Escape');
    try {
      await waitUntil('the question', function () { return host.screen().includes('Really Quit?(Y/N)'); }, 2000);
      asked = true;
    } catch (error) { /* a sound was cut short: again */ }
  }
  assert.ok(asked, host.screen());
}

// The same picture: every row of the page's screen is a row of the host's
// terminal, in the same order, one under the other. The terminal blinks the
// question itself: its picture is taken in the question's visible phase, as
// screen memory always shows it.
async function assertSamePicture(host, page) {
  let hostScreen = host.screen();
  for (let look = 0; look < 40 && !hostScreen.includes('Try Again?(Y/N)'); ++look) {
    await new Promise(function (resolve) { setTimeout(resolve, 50); });
    hostScreen = host.screen();
  }
  const pageText = await page.evaluate(function () { return window.gurdo.screen(); });
  const pageLines = pageText.split('\n').slice(0, -1).map(function (line) { return line.trimEnd(); });
  const hostLines = hostScreen.split('\n').map(function (line) { return line.trimEnd(); });
  const first = hostLines.findIndex(function (line, at) {
    return pageLines.every(function (pageLine, row) {
      return hostLines[at + row] !== undefined && hostLines[at + row].includes(pageLine);
    });
  });
  assert.notEqual(first, -1, 'the page shows\n' + pageLines.join('\n') + '\nthe host\n' + hostLines.join('\n'));
}

// From Try Again on the host: no, then Esc at the menu ends the room; the
// host's exit code, and the page's once it has seen the end.
async function endRoom(host, page) {
  host.keys('n');
  await waitUntil('the menu', function () { return host.screen().includes('[ESC]/[CR]'); });
  host.keys('Escape');
  await waitUntil('the host\'s end', function () { return host.file('exit.code') !== ''; });
  assert.equal(host.file('exit.code'), '1\n', host.file('stderr.txt'));
  await page.waitForFunction(function () { return window.gurdo.exitCode() !== null; }, { timeout: 20000 });
  assert.equal(await page.evaluate(function () { return window.gurdo.exitCode(); }), 1,
    await page.evaluate(function () { return window.gurdo.room(); }));
}

// A room of its own for one test: a host on a free port, at its menu.
// The body gets the host and the room (its port, its address, and `open`,
// which opens a page at the host's site with puppeteer's options); the
// pages' contexts are closed after it, and the host stopped.
async function withOwnRoom(code, body) {
  const dir = fs.mkdtempSync(path.join(held.dir, code + '-'));
  const port = await freePort();
  const host = new Host(dir, port, code);
  const contexts = [];
  const open = async function (options) {
    const opened = await support.openPage(held.browser, 'http://127.0.0.1:' + port + '/', options);
    contexts.push(opened.context);
    return opened.page;
  };
  try {
    await waitUntil('the host\'s menu', function () { return host.screen().includes('HIGH:'); });
    await body(host, { port: port, address: 'ws://127.0.0.1:' + port + '/' + code, open: open });
  } finally {
    for (const context of contexts) await context.close();
    host.stop();
  }
}

const held = { dir: null, port: 0, host: null, browser: null, other: null };

before(async function () {
  held.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gurdo-web-online-'));
  held.port = await freePort();
  held.host = new Host(held.dir, held.port);
  await waitUntil('the host\'s menu', function () { return held.host.screen().includes('HIGH:'); });
  held.browser = await support.launchBrowser();
  held.other = await support.startServer(support.kSiteDir);
});

after(async function () {
  if (held.browser) await held.browser.close();
  if (held.other) await held.other.close();
  if (held.host) held.host.stop();
  if (held.dir) fs.rmSync(held.dir, { recursive: true, force: true });
});

test('the host serves the site\'s own files by their exact names, and nothing else', async function () {
  const names = fs.readdirSync(support.kSiteDir);
  assert.ok(names.includes('gurdo_join.js'), 'the site as built');
  for (const name of names) {
    const answer = await rawGet(held.port, '/' + name);
    assert.equal(answer.status, 200, name);
    assert.deepEqual(answer.body, fs.readFileSync(path.join(support.kSiteDir, name)), name);
  }
  const page = await rawGet(held.port, '/?join=ws://127.0.0.1:' + held.port + '/' + kCode);
  assert.equal(page.status, 200);
  assert.deepEqual(page.body, fs.readFileSync(path.join(support.kSiteDir, 'index.html')));
  // A file beside the site and one above it, which must stay unreachable.
  fs.writeFileSync(path.join(held.dir, 'secret.txt'), 'not for the page\n');
  const refused = [
    '/secret.txt', '/../secret.txt', '/../../../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd',
    '/%2E%2E%2Fsecret.txt', '/..%2fsecret.txt', '/\\..\\secret.txt', '/..\\..\\etc\\passwd',
    '/index.html\\', '/etc/passwd', '//etc/passwd', '/' + held.dir + '/secret.txt',
    'http://127.0.0.1/etc/passwd', '/host.log', '/stderr.txt', '/icons/', '/index.html/',
    '/INDEX.HTML', '/service_worker.js.in', '/gurdo.cfg', '/%00index.html',
  ];
  for (const requestPath of refused) {
    const answer = await rawGet(held.port, requestPath);
    assert.ok(answer.status >= 400, requestPath + ': ' + answer.status);
    assert.ok(!answer.body.toString('latin1').includes('not for the page'), requestPath);
    assert.ok(!answer.body.toString('latin1').includes('root:'), requestPath);
  }
  // Other spellings of a listed name (escapes, dot segments that stay in
  // the site) are that file, as a URL means it, and only that file.
  const spellings = { '/index%2ehtml': 'index.html', '/%69ndex.html': 'index.html',
    '/./gurdo.js': 'gurdo.js', '/.%2e/gurdo_join.js': 'gurdo_join.js', '/./': 'index.html' };
  for (const [requestPath, name] of Object.entries(spellings)) {
    const answer = await rawGet(held.port, requestPath);
    if (answer.status === 200) {
      assert.deepEqual(answer.body, fs.readFileSync(path.join(support.kSiteDir, name)), requestPath);
    } else {
      assert.ok(answer.status >= 400, requestPath + ': ' + answer.status);
    }
  }
});

test('the page takes seat 2 of a two-player game and plays the host\'s exact game', async function () {
  const host = held.host;
  const roomAddress = 'ws://127.0.0.1:' + held.port + '/' + kCode;
  // The host tells the page's link.
  await waitUntil('the host\'s link', function () { return host.file('stderr.txt').includes('?join=ws://'); });
  assert.match(host.file('stderr.txt'), new RegExp('gurdo: a browser joins at: http://[^/ ]+:' + held.port +
    '/\\?join=ws://[^/ ]+:' + held.port + '/' + kCode + '\\n'));

  const context = await held.browser.createBrowserContext();
  let pageContext = null;
  let formContext = null;
  try {
    // A page from another origin is turned away at the door.
    const stranger = await context.newPage();
    await stranger.goto(held.other.url + '?join=' + roomAddress);
    await stranger.waitForFunction(function () {
      return window.gurdo && window.gurdo.room().startsWith('Cannot join the room');
    }, { timeout: 20000 });
    await stranger.close();

    const opened = await support.openPage(held.browser, 'http://127.0.0.1:' + held.port + '/',
      { query: '?join=' + roomAddress, storedSettings: kOwnSettings });
    pageContext = opened.context;
    const page = opened.page;
    const room = function () { return page.evaluate(function () { return window.gurdo.room(); }); };
    const pageScreen = function () { return page.evaluate(function () { return window.gurdo.screen(); }); };
    await waitUntil('seat 2', async function () { return (await room()).startsWith('Seat 2.'); });
    await waitUntil('the holders', async function () { return /Seats: 1 \S+, 2 \S+, 3 free, 4 free\./.test(await room()); });
    assert.match(await room(), /Jitter buffer: \d+ ticks \(\d+ ms\)\./);
    // Beside the picture: the link others join by, and help that names
    // the seat, not the menu's keys.
    const beside = await page.evaluate(function () {
      return { link: document.getElementById('room-link').textContent,
        help: document.getElementById('help-keys').textContent };
    });
    assert.equal(beside.link, 'Others join at http://127.0.0.1:' + held.port + '/?join=' + roomAddress);
    assert.match(beside.help, /^Seat 2 of the room: the host chooses at the menu/);
    assert.doesNotMatch(beside.help, /Arrows choose/);

    // A second page joins by the Join form: the address typed is the
    // form's, not the program's, and the page takes seat 3.
    const formed = await support.openPage(held.browser, 'http://127.0.0.1:' + held.port + '/');
    formContext = formed.context;
    const second = formed.page;
    await second.click('#join-open');
    await second.keyboard.type(roomAddress);
    await second.keyboard.press('Enter');
    await second.waitForFunction(function () {
      return window.gurdo && window.gurdo.room && window.gurdo.room().startsWith('Seat 3.');
    }, { timeout: 20000 });
    assert.match(second.url(), /\?join=ws%3A%2F%2F127\.0\.0\.1%3A\d+%2Fpageroomtest$/);

    // The host chooses two players and starts.
    host.keys('Right');
    host.keys('Right');
    host.keys('Enter');
    await waitUntil('the game on the page', async function () { return (await pageScreen()).includes('Gurdo for LX (Linux)'); });
    // Seat 2 aims and fires by the keyboard and by a touch control, and tries seat 1's fire key.
    for (let round = 0; round < 3; ++round) {
      await page.keyboard.press('u');
      await page.keyboard.press('p');
      await page.keyboard.press('q');
      await new Promise(function (resolve) { setTimeout(resolve, 300); });
    }
    await page.evaluate(function () { return window.gurdo.holdKeys(7, 'p'); });
    await new Promise(function (resolve) { setTimeout(resolve, 100); });
    await page.evaluate(function () { window.gurdo.releaseKeys(7); });
    await askToQuit(host);
    await waitUntil('the question on the page', async function () { return (await pageScreen()).includes('Really Quit?(Y/N)'); });
    host.keys('y');
    await waitUntil('Try Again on the host', function () { return host.screen().includes('Try Again?(Y/N)'); });
    await waitUntil('Try Again on the page', async function () { return (await pageScreen()).includes('Try Again?(Y/N)'); });
    await assertSamePicture(host, page);
    // The same picture as gurdo-sim playing the host's log to this point.
    const logSoFar = host.file('host.log');
    const simDir = fs.mkdtempSync(path.join(held.dir, 'sim-'));
    const simScreen = childProcess.execFileSync(kSimPath, [], { cwd: simDir, input: logSoFar + 'screen\n' }).toString();
    assert.equal(support.simDumps(simScreen, 'screen').pop(), await pageScreen());

    await endRoom(host, page);

    const hostLog = host.file('host.log');
    const pageLog = await page.evaluate(function () { return window.gurdo.roomLog(); });
    assert.equal(pageLog, hostLog);
    // The host's settings were the room's: none, as it had no file; the
    // page's own stored ones are as they were.
    assert.match(hostLog, /\nsettings none\n/);
    assert.equal(await page.evaluate(function () { return localStorage.getItem('gurdo.cfg'); }), kOwnSettings);
    await second.waitForFunction(function () { return window.gurdo.exitCode() !== null; }, { timeout: 20000 });
    assert.equal(await second.evaluate(function () { return window.gurdo.roomLog(); }), hostLog);
    // Seat 2's own keys are in the game, seat 1's fire key from the page is not.
    assert.ok(hostLog.includes('type u\n') && hostLog.includes('type p\n'), hostLog);
    assert.ok(!hostLog.includes('type q\n'), hostLog);
    assert.match(host.file('stderr.txt'), /the room's seats were held by: 1 127\.0\.0\.1, 2 127\.0\.0\.1, 3 127\.0\.0\.1, 4 free/);
    const replay = childProcess.spawnSync(kSimPath, [path.join(held.dir, 'host.log')], { cwd: simDir });
    assert.match(replay.stdout.toString(), /exit 1/);
    assert.deepEqual(page.pageErrors, [], 'errors in the page');
    assert.deepEqual(second.pageErrors, [], 'errors in the second page');
  } finally {
    if (pageContext) await pageContext.close();
    if (formContext) await formContext.close();
    await context.close();
  }
});

// The page loaded again mid-game gives its seat's token back (kept in the
// tab's sessionStorage): it replays the room's log to where the room is,
// its keys reach the game again, and its log is the host's.
test('a page loaded again mid-game takes its seat back', async function () {
  await withOwnRoom('pageagaintest', async function (host, joined) {
    const page = await joined.open({ query: '?join=' + joined.address });
    const room = function () { return page.evaluate(function () { return window.gurdo.room(); }); };
    const pageScreen = function () { return page.evaluate(function () { return window.gurdo.screen(); }); };
    await waitUntil('seat 2', async function () { return (await room()).startsWith('Seat 2.'); });
    host.keys('Right');
    host.keys('Right');
    host.keys('Enter');
    await waitUntil('the game on the page', async function () { return (await pageScreen()).includes('Gurdo for LX (Linux)'); });
    const typedUntilLogged = async function (key) {
      await waitUntil('type ' + key + ' in the host\'s log', async function () {
        await page.keyboard.press(key);
        await new Promise(function (resolve) { setTimeout(resolve, 300); });
        return host.file('host.log').includes('type ' + key + '\n');
      });
    };
    await typedUntilLogged('u');
    await page.reload();
    await page.waitForFunction(function () {
      return window.gurdo && window.gurdo.room && window.gurdo.room().startsWith('Seat 2.');
    }, { timeout: 20000 });
    await waitUntil('the game again', async function () { return (await pageScreen()).includes('Gurdo for LX (Linux)'); });
    await typedUntilLogged('p');
    await askToQuit(host);
    host.keys('y');
    await waitUntil('Try Again on the host', function () { return host.screen().includes('Try Again?(Y/N)'); });
    await endRoom(host, page);
    assert.equal(await page.evaluate(function () { return window.gurdo.roomLog(); }), host.file('host.log'));
  });
});

// A page's seat in a room's game: the page and the host each type their
// seat's keys for a few seconds, then the host quits the game. What the page
// wrote to its console (the device's standard error) is kept.
async function playRoomGame(host, page) {
  page.consoleLines = [];
  page.on('console', function (message) { page.consoleLines.push(message.text()); });
  await waitUntil('seat 2', async function () {
    return (await page.evaluate(function () { return window.gurdo.room(); })).startsWith('Seat 2.');
  });
  host.keys('Right');
  host.keys('Right');
  host.keys('Enter');
  await waitUntil('the game on the page', async function () {
    return (await support.screenOf(page)).includes('Gurdo for LX (Linux)');
  });
  // Seat 1's keys (w aims, r fires) come to the page a round trip after the
  // tick they are in: the page, having played that tick on its own keys
  // alone, must put it right.
  for (let round = 0; round < 6; ++round) {
    host.keys(round % 2 === 0 ? 'w' : 'r');
    await page.keyboard.press(round % 2 === 0 ? 'u' : 'p');
    await new Promise(function (resolve) { setTimeout(resolve, 250); });
  }
  await askToQuit(host);
  await waitUntil('the question on the page', async function () {
    return (await support.screenOf(page)).includes('Really Quit?(Y/N)');
  }).catch(async function (error) {
    assert.fail(error.message + '\n' + await support.screenOf(page) + await page.evaluate(function () {
      return window.gurdo.room() + '\nexit ' + window.gurdo.exitCode();
    }) + '\n' + page.consoleLines.join('\n') + '\nthe host\n' + host.screen() + host.file('stderr.txt'));
  });
  host.keys('y');
  await waitUntil('Try Again on the host', function () { return host.screen().includes('Try Again?(Y/N)'); });
  await waitUntil('Try Again on the page', async function () {
    return (await support.screenOf(page)).includes('Try Again?(Y/N)');
  });
  await assertSamePicture(host, page);
  await endRoom(host, page);
  const hostLog = host.file('host.log');
  assert.equal(await page.evaluate(function () { return window.gurdo.roomLog(); }), hostLog);
  assert.ok(/type [wr]\n/.test(hostLog) && /type [up]\n/.test(hostLog), hostLog);
  assert.deepEqual(page.pageErrors, [], 'errors in the page');
}

// The device's figures at its end: "N moments put back ...", or null.
function momentsPutBack(page) {
  for (const line of page.consoleLines) {
    const figures = /^gurdo: running ahead: (\d+) moments put back/.exec(line);
    if (figures) return Number(figures[1]);
  }
  return null;
}

// By default a seated page runs ahead of the relay in a game: the host's
// keys make it put moments back and run them again, and still it plays the
// host's exact game (the room's hashes agreed, or the relay would have
// stopped it; the same picture, the same log).
test('a seated page shows its own keys at once and puts moments back when others\' keys come', async function () {
  await withOwnRoom('pageaheadtest', async function (host, joined) {
    const page = await joined.open({ query: '?join=' + joined.address });
    await playRoomGame(host, page);
    const putBack = momentsPutBack(page);
    assert.ok(putBack !== null && putBack > 0, page.consoleLines.join('\n'));
  });
});

// The Join form's switch, turned off, is kept in the page's storage, and
// the page it loads plays the room's game as the relay says, in lockstep.
test('with "Show own keys at once" off the page plays the room\'s game in lockstep', async function () {
  await withOwnRoom('pagelocksteptest', async function (host, joined) {
    const page = await joined.open({});
    await page.click('#join-open');
    assert.equal(await page.evaluate(function () { return document.getElementById('own-keys-at-once').checked; }), true);
    await page.click('#own-keys-at-once');
    await page.focus('#join-address');
    await page.keyboard.type(joined.address);
    await page.keyboard.press('Enter');
    await page.waitForNavigation();
    await support.waitForFirstScreen(page);
    assert.equal(await page.evaluate(function () { return localStorage.getItem('gurdo.own-keys-at-once'); }), 'off');
    assert.equal(await page.evaluate(function () { return document.getElementById('own-keys-at-once').checked; }), false);
    await playRoomGame(host, page);
    assert.equal(momentsPutBack(page), null, page.consoleLines.join('\n'));
  });
});
