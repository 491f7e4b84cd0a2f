// Four kinds of device in one online game over a network with delay and
// loss: gurdo-relay serves the room and the page in a network namespace of
// its own; the host, a device played by a game pad and a device played by
// keys are the real program in terminals, and the page in headless chromium
// plays by touch (running ahead of the relay on its own keys), each in a
// namespace of its own behind a wire of 10 to 80 ms one way and 2% loss. A
// four-player contest game from the menu to its end: every device shows the
// same end, the logs are byte-identical, and gurdo-sim plays the log to
// that picture.
'use strict';

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('./page_support.cjs');
const { waitUntil } = support;

const kSimPath = process.env.GURDO_SIM;
const kGurdoPath = process.env.GURDO || (kSimPath && path.join(path.dirname(kSimPath), 'gurdo'));
const kRelayPath = kGurdoPath && path.join(path.dirname(kGurdoPath), 'gurdo-relay');
const kLab = path.resolve(__dirname, '..', 'online', 'netns_lab.sh');
// One-way delays of the wires to devices 1 (the host) to 4.
const kDelaysMs = [10, 30, 55, 80];
const kCode = 'mixedroom';
const kPort = 7681;
const kRelayHost = '10.199.0.1:' + kPort;
const kRoom = 'ws://' + kRelayHost + '/' + kCode;
// Keys of seats 1 and 4 in a four-player game that their terminals type
// (seats 2 and 3 press the keys their pads stand for).
const kTypedKeys = { 1: ['v', 'b'], 4: ['u', 'e'] };
const kTablet = { width: 1024, height: 768, isMobile: true, hasTouch: true };

// Why this machine cannot run the game, or '' when it can.
function whyNot() {
  if (!kSimPath || !kGurdoPath) return 'GURDO_SIM must name the gurdo-sim program';
  for (const file of [kGurdoPath, kRelayPath, path.join(support.kSiteDir, 'index.html')]) {
    if (!fs.existsSync(file)) return 'no ' + file + ' (make build, make web)';
  }
  if (childProcess.spawnSync('tmux', ['-V']).status !== 0) return 'no tmux';
  const check = childProcess.spawnSync('sh', [kLab, 'check']);
  return check.status === 0 ? '' : 'no private networks here: ' + check.stdout.toString().trim();
}

function sleep(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }

function readText(file) { return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : ''; }

// A terminal device: the real program in namespace `namespace`, in a pane
// of a tmux server of its own, in a folder of its own with its standard
// error and exit status.
class TerminalDevice {
  constructor(dir, namespace, arguments_, environment = '') {
    this.dir = dir;
    fs.mkdirSync(dir);
    this.socket = path.join(dir, 'tmux.sock');
    const script = path.join(dir, 'run.sh');
    fs.writeFileSync(script,
      'cd ' + dir + '\n' +
      'LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy ' + environment + ' ip netns exec ' + namespace + ' ' +
      kGurdoPath + ' ' + arguments_ + ' 2> stderr.txt\n' +
      'echo $? > exit.code\nexec sleep 120\n');
    this.tmux(['-f', '/dev/null', 'new-session', '-d', '-x', '80', '-y', '25', '-s', 'main', 'sh ' + script,
      ';', 'set', '-s', 'escape-time', '10']);
  }
  tmux(args) { return childProcess.execFileSync('tmux', ['-S', this.socket].concat(args)).toString(); }
  screen() { return this.tmux(['capture-pane', '-p', '-t', 'main']); }
  shows(text) { return this.screen().includes(text); }
  // The program's window alone: the frame's rows and columns, without the
  // room's sign drawn around it.
  frame() {
    const rows = Array.from(this.screen().split('\n'), function (line) { return Array.from(line); });
    const top = rows.findIndex(function (row) { return row.includes('\u250C'); });
    if (top < 0) return '';
    const left = rows[top].indexOf('\u250C');
    return rows.slice(top, top + 18).map(function (row) { return row.slice(left, left + 42).join(''); }).join('\n');
  }
  keys(...keys) { this.tmux(['send-keys', '-t', 'main'].concat(keys)); }
  file(name) { return readText(path.join(this.dir, name)); }
  stop() {
    try { this.tmux(['kill-server']); } catch (error) { /* already gone */ }
  }
}

// The SDL virtual pads of a terminal device, by the FIFO that
// GURDO_TEST_PADS names to it.
class PadScript {
  constructor(fifo) {
    this.fifo = fifo;
    this.fd = -1;
    childProcess.execFileSync('mkfifo', [fifo]);
  }
  async send(lines) {
    await waitUntil('the program to read its pads', () => {
      try {
        if (this.fd < 0) this.fd = fs.openSync(this.fifo, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK);
        return true;
      } catch (error) {
        return false;  // no reader yet
      }
    });
    fs.writeSync(this.fd, lines);
  }
  tap(pad, button) { return this.send('press ' + pad + ' ' + button + '\nrelease ' + pad + ' ' + button + '\n'); }
  close() { if (this.fd >= 0) fs.closeSync(this.fd); }
}

// The shown touch button of a seat's aim or fire pad: its keys and centre.
async function seatPad(page, seat, which) {
  const handle = await page.waitForFunction(function (seatNumber, kind) {
    const group = document.querySelector('[data-seat="' + seatNumber + '"]');
    const button = group && group.querySelector('button.pad.' + kind + '[data-keys]');
    if (!button || !button.checkVisibility({ visibilityProperty: true })) return false;
    const box = button.getBoundingClientRect();
    return { keys: button.dataset.keys, x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, { timeout: 15000, polling: 20 }, seat, which);
  return handle.jsonValue();
}

async function touchTap(session, point) {
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: point.x, y: point.y, id: 1 }] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Whether every row of the simulated screen is in the terminal's picture,
// one under another.
function pictureHolds(terminalScreen, screen) {
  const rows = screen.split('\n').slice(0, -1).map(function (line) { return line.trimEnd(); });
  const lines = terminalScreen.split('\n');
  return rows.length === 16 && lines.some(function (line, top) {
    return rows.every(function (row, at) { return lines[top + at] !== undefined && lines[top + at].includes(row); });
  });
}

const held = { dir: null, name: null, labUp: false, relay: null, devices: [], pads: null, browser: null };

after(async function () {
  if (held.browser) await held.browser.close().catch(function () {});
  if (held.pads) held.pads.close();
  for (const device of held.devices) device.stop();
  if (held.relay) held.relay.kill();
  if (held.labUp) childProcess.spawnSync('sh', [kLab, 'down', path.join(held.dir, 'lab'), held.name]);
  if (held.dir) fs.rmSync(held.dir, { recursive: true, force: true });
});

const kSkip = whyNot();

test('a host, a pad, a keyboard and a touch page behind delay and loss play one exact contest game',
  { skip: kSkip || false, timeout: 180000 }, async function () {
    held.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gurdo-web-netns-'));
    held.name = 'gurdow' + process.pid;
    held.labUp = true;
    const up = childProcess.spawnSync('sh', [kLab, 'up', path.join(held.dir, 'lab'), held.name].concat(kDelaysMs.map(String)));
    assert.equal(up.status, 0, up.stdout.toString() + up.stderr.toString());
    const namespace = function (where) { return held.name + '-' + where; };

    // The relay serves the room and the page's site on one port, so the
    // page's Origin is the relay's own.
    const relayErrors = path.join(held.dir, 'relay.stderr');
    held.relay = childProcess.spawn('ip', ['netns', 'exec', namespace('r'), kRelayPath, '--port', String(kPort),
      '--code', kCode, '--no-new-rooms', '--site', support.kSiteDir],
    { stdio: ['ignore', 'ignore', fs.openSync(relayErrors, 'w')] });
    await waitUntil('the relay', function () { return readText(relayErrors).includes('listening'); })
      .catch(function (error) { assert.fail(error.message + ': ' + readText(relayErrors)); });

    // Seats are given in the order of joining: each device waits for the
    // one before it. 1: the host, 2: a pad, 3: the page, 4: keys.
    const join = function (n) { return '--join ' + kRoom + ' --record ../log' + n; };
    const host = new TerminalDevice(path.join(held.dir, 'device1'), namespace(1), join(1));
    held.devices.push(host);
    await waitUntil('the host\'s menu', function () { return host.shows('HIGH:'); });
    held.pads = new PadScript(path.join(held.dir, 'pads.fifo'));
    const padDevice = new TerminalDevice(path.join(held.dir, 'device2'), namespace(2), join(2),
      'GURDO_TEST_PADS=' + held.pads.fifo);
    held.devices.push(padDevice);
    await waitUntil('the pad device\'s menu', function () { return padDevice.shows('HIGH:'); });
    // Pads take the device's seats in the order they come, as at one table:
    // the second pad plays seat 2.
    await held.pads.send('attach 1\nattach 2\n');

    // The page: chromium started inside namespace 3 through a wrapper, its
    // DevTools over a pipe, so that nothing of it crosses the namespace but
    // the page's own connections.
    const wrapper = path.join(held.dir, 'chromium-in-netns.sh');
    fs.writeFileSync(wrapper, '#!/bin/sh\nexec ip netns exec ' + namespace(3) + ' ' +
      (process.env.GURDO_CHROMIUM || '/usr/bin/chromium') + ' "$@"\n', { mode: 0o755 });
    held.browser = await support.launchBrowser({ executablePath: wrapper, pipe: true });
    const opened = await support.openPage(held.browser, 'http://' + kRelayHost + '/',
      { query: '?join=' + kRoom, viewport: kTablet });
    const page = opened.page;
    const consoleLines = [];
    page.on('console', function (message) { consoleLines.push(message.text()); });
    const pageCall = function (name) { return page.evaluate(function (call) { return window.gurdo[call](); }, name); };
    await waitUntil('seat 3 on the page', async function () { return (await pageCall('room')).startsWith('Seat 3.'); });

    const keysDevice = new TerminalDevice(path.join(held.dir, 'device4'), namespace(4), join(4));
    held.devices.push(keysDevice);
    await waitUntil('the keys device\'s menu', function () { return keysDevice.shows('HIGH:'); });
    await waitUntil('the holders on the page', async function () {
      return /Seats: 1 10\.199\.0\.11, 2 10\.199\.0\.12, 3 10\.199\.0\.13, 4 10\.199\.0\.14\./.test(await pageCall('room'));
    });

    // The host chooses four players and contest play, and starts.
    for (const key of ['Right', 'Right', 'Right', 'Right', 'Down', 'Left', 'Enter']) host.keys(key);
    const game = 'Gurdo for LX (Linux)';
    await waitUntil('the game everywhere', async function () {
      return held.devices.every(function (device) { return device.shows(game); }) &&
        (await pageCall('screen')).includes(game);
    });
    // The keys a pad's aim and fire stand for, seat by seat, as the game's
    // legend shows them.
    const seatKeys = Object.assign({}, kTypedKeys);
    for (const seat of JSON.parse(await pageCall('sceneText')).seats) {
      if (!seatKeys[seat.seat]) seatKeys[seat.seat] = [seat.aimKeys, seat.fireKeys];
    }
    assert.deepEqual(Object.keys(seatKeys), ['1', '2', '3', '4'], 'four seats in the game');
    // Each seat aims and fires from its own device: the host and device 4
    // by keys, device 2 by its pad, the page by touch on its seat's pads.
    const session = await page.createCDPSession();
    const touched = [];
    for (let round = 0; round < 4; ++round) {
      host.keys(seatKeys[1][round % 2]);
      await held.pads.tap(2, round % 2 === 0 ? 'dpdown' : 'b');
      const padOnPage = await seatPad(page, 3, round % 2 === 0 ? 'aim' : 'fire');
      touched.push(padOnPage.keys);
      await touchTap(session, padOnPage);
      keysDevice.keys(seatKeys[4][round % 2]);
      await sleep(400);
    }
    assert.deepEqual(touched.slice(0, 2), seatKeys[3], 'seat 3\'s pads on the page');

    // The game plays itself out: the rows reach their exits. The question
    // blinks, each terminal in its own time, so each is waited for alone.
    const question = 'Try Again?(Y/N)';
    const seen = new Set();
    await waitUntil('the end everywhere', async function () {
      for (const device of held.devices) {
        if (device.shows(question)) seen.add(device);
      }
      return seen.size === held.devices.length && (await pageCall('screen')).includes(question);
    }, 90000).catch(async function (error) {
      const screens = held.devices.map(function (device) { return device.dir + '\n' + device.screen(); });
      assert.fail(error.message + '\n' + screens.join('\n') + '\nthe page\n' + await pageCall('screen') +
        await pageCall('room'));
    });
    // Each picture is taken while the question shows.
    let hostScreen = '';
    await waitUntil('the question on the host', function () { return (hostScreen = host.frame()).includes(question); });
    for (const device of held.devices.slice(1)) {
      let screen = '';
      await waitUntil('the host\'s picture on ' + device.dir, function () { return (screen = device.frame()) === hostScreen; })
        .catch(function () { assert.equal(screen, hostScreen, device.dir); });
    }
    const pageScreen = await pageCall('screen');

    host.keys('n');
    await waitUntil('the menu', function () { return host.shows('[ESC]/[CR]'); });
    host.keys('Escape');
    for (const device of held.devices) {
      await waitUntil('the end of ' + device.dir, function () { return device.file('exit.code') !== ''; });
      assert.equal(device.file('exit.code'), '1\n', device.file('stderr.txt'));
    }
    await page.waitForFunction(function () { return window.gurdo.exitCode() !== null; }, { timeout: 20000 });
    assert.equal(await pageCall('exitCode'), 1);
    // The page ran ahead of the relay on its own keys, and went back for
    // the others' keys.
    const ahead = consoleLines.map(function (line) { return /^gurdo: running ahead: (\d+) moments put back/.exec(line); })
      .find(Boolean);
    assert.ok(ahead && Number(ahead[1]) > 0, consoleLines.join('\n'));

    // One log on every device, byte for byte, with every seat's keys.
    const log = readText(path.join(held.dir, 'log1'));
    assert.equal(readText(path.join(held.dir, 'log2')), log, 'the pad device\'s log');
    assert.equal(await pageCall('roomLog'), log, 'the page\'s log');
    assert.equal(readText(path.join(held.dir, 'log4')), log, 'the keys device\'s log');
    for (const [seat, keys] of Object.entries(seatKeys)) {
      for (const key of keys) assert.ok(log.includes('type ' + key + '\n'), 'seat ' + seat + ' key ' + key + '\n' + log);
    }
    assert.match(host.file('stderr.txt'),
      /the room's seats were held by: 1 10\.199\.0\.11, 2 10\.199\.0\.12, 3 10\.199\.0\.13, 4 10\.199\.0\.14/);

    // gurdo-sim plays the log to the picture every device showed at the
    // question, and on to the same end.
    const simDir = fs.mkdtempSync(path.join(held.dir, 'sim-'));
    const simOutput = childProcess.execFileSync(kSimPath, [], { cwd: simDir,
      input: log.slice(0, log.lastIndexOf('type n\n')) + 'screen\n' }).toString();
    const simScreen = support.simDumps(simOutput, 'screen').pop();
    assert.equal(pageScreen, simScreen, 'the page at the question');
    assert.ok(pictureHolds(hostScreen, simScreen), 'the terminals at the question\n' + hostScreen + simScreen);
    fs.rmSync(path.join(simDir, 'gurdo.cfg'), { force: true });
    const replay = childProcess.spawnSync(kSimPath, [path.join(held.dir, 'log1')], { cwd: simDir });
    assert.match(replay.stdout.toString(), /exit 1/);
    assert.deepEqual(page.pageErrors, [], 'errors in the page');
  });
