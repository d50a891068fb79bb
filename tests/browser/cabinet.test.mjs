// The simulator's page in Debian's chromium: the page drawn from the server's snapshots, driven through
// the panel and the keys as a person at the desk drives it. The server runs already (CABINET_URL);
// tools/browser-test.sh starts it on the demo line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const url = process.env.CABINET_URL;
const executablePath = process.env.CABINET_CHROMIUM;
const output = process.env.CABINET_TEST_OUTPUT ?? 'test-output';
const timeout = 15000;

let browser;
let page;
const pageErrors = [];

const state = () => page.evaluate(() => window.cabinet.latest);
const key = (k) => page.getByTestId(`key-${k}`);
const keyData = (k, field) => key(k).getAttribute(`data-${field}`);

// Every answer of the server carries the number of the snapshot that shows its effect; the browser
// has drawn that effect once it holds a snapshot at least that new. Waiting for this, never for a
// look of the page that the state before the action may already have, keeps each step in order.
async function settled(reply) {
  assert.equal(typeof reply.sequence, 'number', `the answer names its snapshot: ${JSON.stringify(reply)}`);
  await page.waitForFunction((sequence) => (window.cabinet.latest?.sequence ?? 0) >= sequence,
    reply.sequence, { timeout });
  return reply;
}

// Does what a person at the desk does (a click, a key press) and waits for the answer to the request
// it sends to `path`, then for the snapshot that shows it.
async function act(path, action) {
  const [response] = await Promise.all([
    page.waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === path, { timeout }),
    action(),
  ]);
  return settled(await response.json());
}

// The server runs on a stepped clock: the page's timer ticks only here, one second a tick.
async function advance(seconds = 1) {
  const reply = await page.evaluate(async (seconds) => {
    const r = await fetch('/api/clock', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ seconds }),
    });
    return r.json();
  }, seconds);
  return settled(reply);
}

// The browser's own record of when it showed a key's change, beside the server's times.
// It is recorded once the browser has painted the change, a frame after the key's new colour is set.
async function changeOf(what) {
  await page.waitForFunction((what) => window.cabinet.changes.some((c) => c.what === what), what, { timeout });
  const changes = await page.evaluate(() => window.cabinet.changes);
  return changes.filter((c) => c.what === what).at(-1);
}

function delays(change) {
  return {
    what: change.what,
    tick: change.tick,
    tickToPublishedMs: change.publishedAtMs - change.changedAtMs,
    publishedToReceivedMs: change.receivedAtMs - change.publishedAtMs,
    tickToShownMs: change.shownAtMs - change.changedAtMs,
  };
}

async function addAlarm({ group = 'machine', machine = 1, severity = 'fault', symbol = 'Symbols\\AlarmH.bmp' }) {
  await page.getByTestId('alarm-group').selectOption(group);
  await page.getByTestId('alarm-machine').selectOption(String(machine));
  await page.getByTestId('alarm-severity').selectOption(severity);
  await page.getByTestId('alarm-symbol').fill(symbol);
  return act('/api/alarms', () => page.getByTestId('alarm-add').click());
}

async function setVariable(name, value) {
  const input = page.getByTestId(`variable-${name}`).locator('input');
  await input.fill(String(value));
  const reply = await act('/api/variable', () => input.press('Enter'));
  assert.equal(reply.error, undefined, `the variable ${name} took ${value}`);
  assert.ok((await state()).variables.some((v) => v.name === name && String(v.value) === String(value)));
}

async function restart() {
  await act('/api/restart', () => page.getByTestId('restart').click());
  const s = await state();
  assert.equal(s.logs.events.at(-1).what, 'page created and shown');
  assert.equal(s.page?.timerRunning, true);
}

const measured = [];

before(async () => {
  assert.ok(url, 'CABINET_URL names the running server');
  assert.ok(executablePath, 'CABINET_CHROMIUM names the browser');
  browser = await chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic'],
  });
  page = await browser.newPage({ viewport: { width: 2000, height: 1120 } });
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(url);
  // Shown: its timer runs, or its start-up waits in a message box.
  await page.waitForFunction(() => {
    const latest = window.cabinet?.latest;
    return latest?.page?.timerRunning || latest?.messageBox;
  }, null, { timeout });
  const s = await state();
  assert.equal(s.messageBox, null,
    `the page opened a message box at start-up, so it did not find its own files: ${s.messageBox?.text} ` +
    `(the page calls itself "${s.pageName}")`);
});

after(async () => {
  if (page) {
    mkdirSync(output, { recursive: true });
    await page.screenshot({ path: join(output, 'cabinet-page.png') });
    writeFileSync(join(output, 'latency.json'), `${JSON.stringify(measured, null, 2)}\n`);
  }
  await browser?.close();
});

test('the page is drawn at its resolution with its caption and its eleven keys', async () => {
  const s = await state();
  assert.equal(s.page.width, 1280);
  assert.equal(s.page.height, 1024);
  const box = await page.getByTestId('page').boundingBox();
  assert.equal(Math.round(box.width), 1280);
  assert.equal(Math.round(box.height), 1024);
  assert.equal(await page.getByTestId('caption').textContent(), 'Cabinet');
  assert.match(await page.getByTestId('caption').evaluate((e) => getComputedStyle(e).fontFamily), /Lucida Sans Unicode/);
  assert.equal(await page.locator('.key').count(), 11);
  assert.equal((await key(11).textContent()).trim(), 'Exit');
  assert.equal(await key(4).getAttribute('data-enabled'), 'true');  // the demo's machine 1 offers F4
  assert.equal(await key(8).getAttribute('data-enabled'), 'false');
  assert.equal(await page.locator('#page img[src^="/api/picture"]').count() > 0, true);
});

test('a fault on machine 1 turns its key 4 red at the next tick', async () => {
  const { tick } = await advance();
  assert.equal(await keyData(4, 'colour'), '#c0c0c0');
  await addAlarm({ machine: 1 });
  await advance();
  assert.equal(await keyData(4, 'colour'), '#ff0000');
  const change = await changeOf('key 4 colour #ff0000');
  assert.equal(change.tick, tick + 1, `red at tick ${change.tick}, the fault came after tick ${tick}`);
  measured.push(delays(change));
  console.log('key 4 turned red:', delays(change));
});

test('with machine 4 current, a fault on machine 4 turns its key 8 red at the next tick', async () => {
  await setVariable('Ch-1.intern<.aktuelle_maschine>', 4);
  await restart();
  assert.equal(await keyData(8, 'enabled'), 'true');  // the demo's machine 4 offers every key
  assert.equal(await keyData(8, 'colour'), '#c0c0c0');
  const { tick } = await advance();
  await addAlarm({ machine: 4 });
  await advance();
  assert.equal(await keyData(8, 'colour'), '#ff0000');
  const change = await changeOf('key 8 colour #ff0000');
  assert.equal(change.tick, tick + 1, `red at tick ${change.tick}, the fault came after tick ${tick}`);
  measured.push(delays(change));
  console.log('key 8 turned red:', delays(change));
});

test('key 3 steps through the alarm test until it ends', async () => {
  await addAlarm({ machine: 2, severity: 'warning', symbol: 'Symbols\\WarningW.bmp' });
  // A whole poll after the new alarm, so that the page counts it among the steps.
  await advance();
  assert.equal(await keyData(3, 'enabled'), 'true', 'the poll offers the test once there are alarms to step through');
  measured.push(delays(await changeOf('key 3 on')));
  const header = page.getByTestId('header-test');
  const strip = page.getByTestId('alarm-strip');
  assert.equal(await strip.getAttribute('data-test-mode'), 'false');
  const steps = [];
  for (let press = 0; press < 10; press += 1) {
    await act('/api/key', () => key(3).click());
    if (await strip.getAttribute('data-test-mode') === 'false') break;
    assert.equal(await header.isVisible(), true, 'the header shows the test');
    steps.push(Number(await strip.getAttribute('data-test-step')));
  }
  assert.deepEqual(steps, [1, 2, 3]);
  assert.equal(await header.isVisible(), false, 'the test has ended');
});

test('key 1 is off until the header has events, then asks for help on the highest alarm', async () => {
  await act('/api/key', () => key(1).click());
  assert.match((await state()).logs.events.at(-1).what, /^key 1 .*switched off/);
  assert.equal((await state()).logs.screens.length, 0);

  await page.locator('#high-alarm').fill('4711');
  await page.locator('#high-machine').fill('2');
  await act('/api/header', () => page.getByTestId('high-alarm').click());
  await act('/api/header', () => page.getByTestId('events-present').click());
  assert.equal(await keyData(1, 'enabled'), 'true');
  assert.equal(await keyData(2, 'enabled'), 'true');
  assert.match(await page.getByTestId('header-high-alarm').textContent(), /4711/);

  await act('/api/key', () => key(1).click());
  const s = await state();
  const help = s.logs.screens.find((r) => r.screen === 1101);
  assert.ok(help, 'key 1 opened screen 1101');
  assert.equal(help.variables['Ch-1.intern<.hilfe_fehler>'], 4711);
  assert.equal(help.variables['Ch-1.intern<.aktuelle_maschine>'], 2);
  const written = s.logs.writes.filter((w) => w.by === 'page').map((w) => `${w.name}=${w.value}`);
  assert.ok(written.includes('Ch-1.intern<.hilfe_fehler>=4711'), written.join(', '));
  assert.ok(written.includes('Ch-1.intern<.aktuelle_maschine>=2'), written.join(', '));
  assert.match(await page.getByTestId('log-screens').textContent(), /screen 1101/);
});

test('a missing symbol picture shows its message box until OK is pressed', async () => {
  const opened = await addAlarm({ machine: 3, symbol: 'Symbols\\Missing.bmp' });
  assert.ok(opened.messageBox, 'adding the alarm opened a box');
  const box = page.getByTestId('message-box');
  assert.equal(await box.isVisible(), true);
  assert.match(await page.getByTestId('message-text').textContent(), /^Picture '.*Missing\.bmp' can not be loaded !$/);
  // Modal: the box covers the page, and the server refuses the page's input until OK.
  assert.equal(await page.getByTestId('message-box').evaluate((e) => {
    const r = document.querySelector('[data-testid="key-11"]').getBoundingClientRect();
    return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === e || e.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
  }), true);
  const refused = await page.evaluate(async () => {
    const r = await fetch('/api/key', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"key": 11}' });
    return { status: r.status, body: await r.json() };
  });
  assert.equal(refused.status, 409);
  assert.match(refused.body.error, /message box is open/);
  await act('/api/message-box/ok', () => page.getByTestId('message-ok').click());
  assert.equal(await box.isVisible(), false);
  const s = await state();
  assert.equal(s.messageBox, null);
  assert.ok(s.logs.messageBoxes.at(-1).closedAtMs, 'the log has the box closed');
  assert.deepEqual(pageErrors, []);
});
