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
const lastTick = () => page.evaluate(() => window.cabinet.lastTick);
const key = (k) => page.getByTestId(`key-${k}`);

async function keyColour(k, colour) {
  await page.waitForFunction(([k, colour]) => {
    const button = document.querySelector(`[data-testid="key-${k}"]`);
    return button && button.dataset.colour === colour;
  }, [k, colour], { timeout });
}

async function keyEnabled(k, on) {
  await page.waitForFunction(([k, on]) => {
    const button = document.querySelector(`[data-testid="key-${k}"]`);
    return button && button.dataset.enabled === String(on);
  }, [k, on], { timeout });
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
  await page.getByTestId('alarm-add').click();
}

async function setVariable(name, value) {
  const input = page.getByTestId(`variable-${name}`).locator('input');
  await input.fill(String(value));
  await input.press('Enter');
  await page.waitForFunction(([name, value]) =>
    window.cabinet.latest.variables.some((v) => v.name === name && String(v.value) === String(value)),
  [name, value], { timeout });
}

async function restart() {
  const before = (await state()).logs.events.length;
  await page.getByTestId('restart').click();
  await page.waitForFunction((n) => {
    const events = window.cabinet.latest.logs.events;
    return events.length > n && events.at(-1).what === 'page created and shown' && window.cabinet.latest.page?.timerRunning;
  }, before, { timeout });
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

test('a fault on machine 1 turns its key 4 red within two ticks', async () => {
  const tick = await lastTick();
  await addAlarm({ machine: 1 });
  await keyColour(4, '#ff0000');
  const change = await changeOf('key 4 colour #ff0000');
  assert.ok(change, 'the browser saw key 4 turn red');
  assert.ok(change.tick <= tick + 2, `red at tick ${change.tick}, the fault came after tick ${tick}`);
  measured.push(delays(change));
  console.log('key 4 turned red:', delays(change));
});

test('with machine 4 current, a fault on machine 4 turns its key 8 red within two ticks', async () => {
  await setVariable('Ch-1.intern<.aktuelle_maschine>', 4);
  await restart();
  await keyEnabled(8, true);  // the demo's machine 4 offers every key
  await keyColour(8, '#c0c0c0');
  const tick = await lastTick();
  await addAlarm({ machine: 4 });
  await keyColour(8, '#ff0000');
  const change = await changeOf('key 8 colour #ff0000');
  assert.ok(change.tick <= tick + 2, `red at tick ${change.tick}, the fault came after tick ${tick}`);
  measured.push(delays(change));
  console.log('key 8 turned red:', delays(change));
});

test('key 3 steps through the alarm test until it ends', async () => {
  const tick = await lastTick();
  await addAlarm({ machine: 2, severity: 'warning', symbol: 'Symbols\\WarningW.bmp' });
  await keyEnabled(3, true);  // the poll offers the test once there are alarms to step through
  // A whole poll after the new alarm, so that the page counts it among the steps.
  await page.waitForFunction((tick) => window.cabinet.lastTick >= tick + 2, tick, { timeout });
  measured.push(delays(await changeOf('key 3 on')));
  const header = page.getByTestId('header-test');
  const strip = page.getByTestId('alarm-strip');
  const steps = [];
  for (let press = 0; press < 10; press += 1) {
    const before = await strip.getAttribute('data-test-step');
    await key(3).click();
    await page.waitForFunction((before) => {
      const strip = document.querySelector('[data-testid="alarm-strip"]');
      return strip.dataset.testStep !== before || strip.dataset.testMode === 'false';
    }, before, { timeout });
    if (await strip.getAttribute('data-test-mode') === 'false') break;
    assert.equal(await header.isVisible(), true, 'the header shows the test');
    steps.push(Number(await strip.getAttribute('data-test-step')));
  }
  assert.deepEqual(steps, [1, 2, 3]);
  assert.equal(await header.isVisible(), false, 'the test has ended');
});

test('key 1 is off until the header has events, then asks for help on the highest alarm', async () => {
  await key(1).click();
  await page.waitForFunction(() => window.cabinet.latest.logs.events.at(-1).what.startsWith('key 1 '), null, { timeout });
  assert.match((await state()).logs.events.at(-1).what, /switched off/);
  assert.equal((await state()).logs.screens.length, 0);

  await page.locator('#high-alarm').fill('4711');
  await page.locator('#high-machine').fill('2');
  await page.getByTestId('high-alarm').click();
  await page.getByTestId('events-present').click();
  await keyEnabled(1, true);
  await keyEnabled(2, true);
  assert.match(await page.getByTestId('header-high-alarm').textContent(), /4711/);

  await key(1).click();
  await page.waitForFunction(() => window.cabinet.latest.logs.screens.some((s) => s.screen === 1101), null, { timeout });
  const s = await state();
  const help = s.logs.screens.find((r) => r.screen === 1101);
  assert.equal(help.variables['Ch-1.intern<.hilfe_fehler>'], 4711);
  assert.equal(help.variables['Ch-1.intern<.aktuelle_maschine>'], 2);
  const written = s.logs.writes.filter((w) => w.by === 'page').map((w) => `${w.name}=${w.value}`);
  assert.ok(written.includes('Ch-1.intern<.hilfe_fehler>=4711'), written.join(', '));
  assert.ok(written.includes('Ch-1.intern<.aktuelle_maschine>=2'), written.join(', '));
  assert.match(await page.getByTestId('log-screens').textContent(), /screen 1101/);
});

test('a missing symbol picture shows its message box until OK is pressed', async () => {
  await addAlarm({ machine: 3, symbol: 'Symbols\\Missing.bmp' });
  const box = page.getByTestId('message-box');
  await box.waitFor({ state: 'visible', timeout });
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
  await page.getByTestId('message-ok').click();
  await box.waitFor({ state: 'hidden', timeout });
  const s = await state();
  assert.equal(s.messageBox, null);
  assert.ok(s.logs.messageBoxes.at(-1).closedAtMs, 'the log has the box closed');
  assert.deepEqual(pageErrors, []);
});
