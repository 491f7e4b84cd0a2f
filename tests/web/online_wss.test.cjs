// The page over https: gurdo-relay given a certificate serves the site and
// the room on one port; headless chromium, told to trust the test's
// certificate, loads the page over https and joins the room over wss.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('./page_support.cjs');
const { waitUntil, freePort } = support;

const kCode = 'wsspageroom';
const kSimPath = process.env.GURDO_SIM;
const kRelayPath = process.env.GURDO_RELAY || (kSimPath && path.join(path.dirname(kSimPath), 'gurdo-relay'));

// The base64 SHA-256 of a certificate's public key, as chromium names a
// key it is to trust.
function spkiHash(certificatePath) {
  const key = new crypto.X509Certificate(fs.readFileSync(certificatePath)).publicKey;
  return crypto.createHash('sha256').update(key.export({ type: 'spki', format: 'der' })).digest('base64');
}

const held = { dir: null, port: 0, relay: null, browser: null };

before(async function () {
  held.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gurdo-web-wss-'));
  const cert = path.join(held.dir, 'cert.pem');
  const key = path.join(held.dir, 'key.pem');
  childProcess.execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert],
  { stdio: 'ignore' });
  held.port = await freePort();
  held.relay = childProcess.spawn(kRelayPath, ['--port', String(held.port), '--interface', '127.0.0.1',
    '--code', kCode, '--site', support.kSiteDir, '--certificate', cert, '--key', key],
  { stdio: ['ignore', 'ignore', 'pipe'] });
  held.relayStderr = '';
  held.relay.stderr.on('data', function (data) { held.relayStderr += data.toString(); });
  await waitUntil('the relay listening', function () { return held.relayStderr.includes('listening on port'); });
  // Only this certificate's key is trusted beside the machine's own.
  const args = ['--mute-audio', '--ignore-certificate-errors-spki-list=' + spkiHash(cert)];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  held.browser = await support.launchBrowser({ args: args });
});

after(async function () {
  if (held.browser) await held.browser.close();
  if (held.relay) held.relay.kill();
  if (held.dir) fs.rmSync(held.dir, { recursive: true, force: true });
});

test('the page loads over https and joins its room over wss', async function () {
  const site = 'https://127.0.0.1:' + held.port + '/';
  const opened = await support.openPage(held.browser, site, { query: '?join=wss://127.0.0.1:' + held.port + '/' + kCode });
  try {
    const page = opened.page;
    const room = function () { return page.evaluate(function () { return window.gurdo.room(); }); };
    await waitUntil('seat 1', async function () { return (await room()).startsWith('Seat 1.'); });
    assert.equal(await page.evaluate(function () { return location.protocol; }), 'https:');
    // The room's clock comes to the page: its program runs on to the menu.
    await waitUntil('the menu on the page', async function () {
      return (await page.evaluate(function () { return window.gurdo.screen(); })).includes('HIGH:');
    });
    assert.deepEqual(opened.page.pageErrors, [], 'errors in the page');
  } finally {
    await opened.context.close();
  }
});
