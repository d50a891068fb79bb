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

// A change the panel has no control of its own for, sent as the page sends its changes.
async function send(path, body) {
  const reply = await page.evaluate(async ([path, body]) => {
    const r = await fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
    });
    return r.json();
  }, [path, body]);
  return settled(reply);
}

// The server runs on a stepped clock: the page's timer ticks only here, one second a tick.
async function advance(seconds = 1) {
  return send('/api/clock', { seconds });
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
  // What the header following the alarm list did may come after it.
  const life = s.logs.events.filter((e) => /^page (created|terminated)/.test(e.what));
  assert.equal(life.at(-1).what, 'page created and shown');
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
  // The header follows the alarm list from the start; the first tests work its buttons by hand, so
  // that a new alarm reaches the keys at the poll's next tick and not through the header's event.
  assert.equal(s.headerFollows, true);
  assert.equal(await page.getByTestId('header-follows').isChecked(), true);
  await act('/api/header/follows', () => page.getByTestId('header-follows').uncheck());
  assert.equal((await state()).headerFollows, false);
});

after(async () => {
  if (page) {
    await page.setViewportSize({ width: 2000, height: 1120 });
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

// --- the page as an operator and an HMI engineer want it, at every resolution

const resolutions = [800, 1024, 1280];
const languages = ['en', 'de', 'ar'];

async function clearAlarms() {
  await act('/api/alarms/clear', () => page.getByTestId('alarms-clear').click());
  assert.equal((await state()).alarms.length, 0);
}

async function setLanguage(language) {
  if ((await state()).language === language) return;
  await act('/api/language', () => page.getByTestId('language').selectOption(language));
  assert.equal((await state()).language, language);
}

// Pictures load on their own after the snapshot that names them: the boxes are measured once every
// picture shown has loaded.
async function picturesLoaded() {
  await page.waitForFunction(() => [...document.querySelectorAll('#page img')]
    .every((img) => img.hidden || !img.getAttribute('src') || (img.complete && img.naturalWidth > 0)),
  null, { timeout });
}

// A fresh page at `resolution` on machine 4, which offers every key; with `alarmTest`, at the first
// step of the alarm test.
async function pageAt(resolution, language, { alarmTest = true } = {}) {
  await setLanguage(language);
  await setVariable('parameter<.aufloesung>', resolution);
  await setVariable('Ch-1.intern<.aktuelle_maschine>', 4);
  await restart();
  await advance();
  assert.equal((await state()).page.width, resolution);
  if (alarmTest) {
    await act('/api/key', () => key(3).click());
    assert.equal((await state()).page.alarmInfo.testMode, true);
  }
  await picturesLoaded();
}

function inside(inner, outer, slack = 1) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack
    && inner.x + inner.width <= outer.x + outer.width + slack
    && inner.y + inner.height <= outer.y + outer.height + slack;
}

function overlap(a, b) {
  const slack = 0.5;
  return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width
    && a.y + slack < b.y + b.height && b.y + slack < a.y + a.height;
}

// The boxes of the page, its strip and its keys as the browser drew them.
async function drawnBoxes() {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    const shown = (e) => e && !e.hidden && getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().width > 0;
    const strip = document.querySelector('#alarm-strip');
    return {
      page: box(document.querySelector('#page')),
      footer: box(document.querySelector('#footer')),
      strip: box(strip),
      cells: [...strip.querySelectorAll('.cell')].map((c) => ({
        kind: c.classList.contains('test-step') ? 'test step' : 'line',
        text: c.textContent,
        box: box(c),
        parts: [...c.children].map(box),
      })),
      keys: [...document.querySelectorAll('#footer .key')].map((k) => {
        const label = k.querySelector('.label');
        const style = getComputedStyle(label);
        return {
          key: Number(k.dataset.key),
          box: box(k),
          parts: ['img', '.sign', '.label', '.state'].map((s) => k.querySelector(s)).filter(shown)
            .map((e) => ({ what: e.className || e.tagName, box: box(e) })),
          text: label.textContent,
          fit: label.dataset.fit,
          fontPx: parseFloat(style.fontSize),
          cut: label.scrollWidth > label.clientWidth || label.scrollHeight > label.clientHeight + 1,
          breaksWords: style.wordBreak !== 'keep-all' || style.overflowWrap !== 'normal',
        };
      }),
    };
  });
}

async function checkLayout(where) {
  const s = await state();
  const b = await drawnBoxes();
  // The alarm strip: inside the page, above the key bar, its test step and lines inside it.
  assert.ok(inside(b.strip, b.page), `${where}: the strip ${JSON.stringify(b.strip)} lies inside the page ${JSON.stringify(b.page)}`);
  assert.ok(b.strip.y + b.strip.height <= b.footer.y + 1, `${where}: the strip ends above the key bar`);
  assert.ok(b.cells.some((c) => c.kind === 'test step'), `${where}: the test step is shown`);
  assert.ok(b.cells.filter((c) => c.kind === 'line').length >= 2, `${where}: the lines are shown`);
  for (const c of b.cells) {
    assert.ok(inside(c.box, b.strip), `${where}: the ${c.kind} "${c.text}" lies inside the strip`);
    for (const part of c.parts) assert.ok(inside(part, c.box), `${where}: a part of "${c.text}" lies inside its cell`);
  }
  // The keys: no text over its picture, its sign or its state label; legible; never cut.
  for (const k of b.keys) {
    const data = s.page.footer.keys[k.key - 1];
    const what = `${where}: key ${k.key} "${k.text}"`;
    for (const part of k.parts) assert.ok(inside(part.box, k.box), `${what}: its ${part.what} lies inside the key`);
    for (let i = 0; i < k.parts.length; i += 1) {
      for (let j = i + 1; j < k.parts.length; j += 1) {
        assert.ok(!overlap(k.parts[i].box, k.parts[j].box),
          `${what}: its ${k.parts[i].what} and its ${k.parts[j].what} do not overlap`);
      }
    }
    assert.notEqual(k.fit, 'overflow', `${what}: the text fits`);
    assert.equal(k.cut, false, `${what}: the text is not cut`);
    assert.equal(k.breaksWords, false, `${what}: no word is broken`);
    assert.ok(k.fontPx >= 9, `${what}: ${k.fontPx} px stays legible`);
    assert.ok([data.text, data.shortText].includes(k.text), `${what}: its own text or the table's short text`);
  }
}

test('the alarm strip and the key texts fit the page at every resolution in every language', async () => {
  await act('/api/header/follows', () => page.getByTestId('header-follows').check());
  await clearAlarms();
  await addAlarm({ machine: 1 });
  await addAlarm({ machine: 2, severity: 'warning', symbol: 'Symbols\\WarningW.bmp' });
  mkdirSync(output, { recursive: true });
  for (const resolution of resolutions) {
    for (const language of languages) {
      await pageAt(resolution, language);
      const s = await state();
      assert.equal(await keyData(4, 'alarm'), 'fault');
      assert.equal(await keyData(5, 'alarm'), 'warning');
      assert.equal(s.page.header.texts.test, { en: 'ALARM TEST', de: 'ALARMTEST', ar: 'اختبار الإنذار' }[language]);
      assert.equal(s.page.header.eventsPresent, true, 'the header follows the alarm list');
      await checkLayout(`${resolution} ${language}`);
      await page.getByTestId('page').screenshot({ path: join(output, `page-${resolution}-${language}.png`) });
    }
  }
});

test('the header says what the text table of its language says', async () => {
  await pageAt(1024, 'de');
  const header = page.getByTestId('header');
  await act('/api/header', () => page.getByTestId('events-present').click());
  assert.equal(await page.getByTestId('header-events').textContent(), 'Ereignisse vorhanden');
  assert.equal(await page.getByTestId('header-test').textContent(), 'ALARMTEST');
  await page.locator('#high-alarm').fill('4711');
  await page.locator('#high-machine').fill('2');
  await act('/api/header', () => page.getByTestId('high-alarm').click());
  assert.equal(await page.getByTestId('header-high-alarm').textContent(), 'Höchster Alarm 4711, Maschine 2');
  assert.equal(await header.getAttribute('data-test'), 'true');
  // The right-to-left language is a new page, whose header hears of the listed alarms at once.
  await setLanguage('ar');
  assert.equal(await page.getByTestId('header-events').textContent(), 'توجد أحداث');
  await setLanguage('en');
  assert.equal(await page.getByTestId('header-events').textContent(), 'Events present');
});

test('the header follows the alarm list when asked to, and its buttons still work', async () => {
  await pageAt(1280, 'en');
  const events = page.getByTestId('header-events');
  await act('/api/header/follows', () => page.getByTestId('header-follows').uncheck());
  await act('/api/header', () => page.getByTestId('events-present').click());
  await clearAlarms();
  // By hand: the header keeps what its buttons last said.
  assert.equal(await events.textContent(), 'Events present');
  await act('/api/header/follows', () => page.getByTestId('header-follows').check());
  assert.equal(await events.textContent(), 'No events', 'following, it catches up with the empty list');
  assert.equal(await keyData(1, 'enabled'), 'false');
  await addAlarm({ machine: 1 });
  assert.equal(await events.textContent(), 'Events present');
  assert.equal(await keyData(1, 'enabled'), 'true', 'the page switched its help keys on');
  await act('/api/header', () => page.getByTestId('events-gone').click());
  assert.equal(await events.textContent(), 'No events', 'the buttons still raise the events');
  await act('/api/header', () => page.getByTestId('events-present').click());
  await act('/api/alarms/clear', () => page.getByTestId('alarms-clear').click());
  assert.equal(await events.textContent(), 'No events');
});

// A key's picture under emulated achromatopsia, as PNG.
async function keyInGrey(k) {
  await picturesLoaded();
  return (await key(k).screenshot()).toString('base64');
}

// The mean difference of two pictures of the same size, in grey levels 0 to 255; and whether the
// first is grey at all (the emulation is on).
async function greyDifference(a, b) {
  return page.evaluate(async ([a, b]) => {
    const pixels = async (png) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.width !== q.width || p.height !== q.height) return { difference: 255, grey: false };
    let sum = 0;
    let colour = 0;
    for (let i = 0; i < p.data.length; i += 4) {
      const luma = (d) => 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];
      sum += Math.abs(luma(p.data) - luma(q.data));
      colour = Math.max(colour, Math.abs(p.data[i] - p.data[i + 1]), Math.abs(p.data[i + 1] - p.data[i + 2]));
    }
    return { difference: sum / (p.data.length / 4), grey: colour <= 3 };
  }, [a, b]);
}

async function override(group, kind, first, second) {
  const form = page.locator('#override-form');
  await form.locator('input[name="group"]').fill(String(group));
  await form.locator('input[name="kind"]').fill(String(kind));
  await form.locator('input[name="first"]').fill(String(first));
  await form.locator('input[name="second"]').fill(String(second));
  await act('/api/override', () => form.locator('button[type="submit"]').click());
}

test('fault, warning, off and no alarm stay distinguishable without colour at every resolution', async () => {
  await clearAlarms();
  const cdp = await page.context().newCDPSession(page);
  try {
    for (const resolution of resolutions) {
      await pageAt(resolution, 'en', { alarmTest: false });
      await cdp.send('Emulation.setEmulatedVisionDeficiency', { type: 'achromatopsia' });
      // Key 6, the manual standstill, in each of its states: switched on by the standstill count
      // (group 0, kind 2) and coloured by group 1106.
      const looks = {};
      const marks = {};
      for (const [look, permitted, first, second] of [
        ['off', 0, 0, 0], ['no alarm', 1, 0, 0], ['warning', 1, 0, 1], ['fault', 1, 1, 0]]) {
        await override(0, 2, permitted, 0);
        await override(1106, 0, first, second);
        await advance();
        assert.equal(await keyData(6, 'enabled'), String(look !== 'off'), `${resolution}: key 6 ${look}`);
        assert.equal(await keyData(6, 'alarm'), { fault: 'fault', warning: 'warning' }[look] ?? 'none');
        looks[look] = await keyInGrey(6);
        marks[look] = await key(6).evaluate((k) => {
          const sign = k.querySelector('.sign');
          const state = k.querySelector('.state');
          return { sign: sign.hidden ? null : sign.className, state: state.hidden ? null : state.textContent,
            edge: getComputedStyle(k).borderTopStyle };
        });
      }
      const names = Object.keys(looks);
      for (let i = 0; i < names.length; i += 1) {
        for (let j = i + 1; j < names.length; j += 1) {
          const { difference, grey } = await greyDifference(looks[names[i]], looks[names[j]]);
          assert.ok(grey, `${resolution}: the emulation draws the key in grey, at one size`);
          assert.ok(difference >= 8,
            `${resolution}: "${names[i]}" and "${names[j]}" differ by ${difference.toFixed(1)} grey levels`);
        }
      }
      await cdp.send('Emulation.setEmulatedVisionDeficiency', { type: 'none' });
      // Besides the grey levels, a mark of its own: the fault's octagon and the warning's triangle,
      // the off key's state label and dashed edge.
      assert.deepEqual(marks, {
        off: { sign: null, state: 'off', edge: 'dashed' },
        'no alarm': { sign: null, state: null, edge: 'outset' },
        warning: { sign: 'sign warning', state: null, edge: 'double' },
        fault: { sign: 'sign fault', state: null, edge: 'solid' },
      }, `${resolution}`);
      for (const [group, kind] of [[0, 2], [1106, 0]]) await send('/api/override/clear', { group, kind });
    }
  } finally {
    await cdp.send('Emulation.setEmulatedVisionDeficiency', { type: 'none' });
    await cdp.detach();
  }
});

test('the driving panel marks a refused value until it is changed and resets to the project', async () => {
  const name = 'parameter<.maschinenanzahl>';
  const row = page.getByTestId(`variable-${name}`);
  const input = row.locator('input');
  await input.fill('300');
  const refused = await act('/api/variable', () => input.press('Enter'));
  assert.match(refused.error, /out of the range/);
  const marked = async () => row.evaluate((tr) => ({
    refused: tr.querySelector('input').classList.contains('refused'),
    invalid: tr.querySelector('input').getAttribute('aria-invalid'),
    reason: tr.querySelector('.reason').hidden ? null : tr.querySelector('.reason').textContent,
  }));
  assert.deepEqual(await marked(), { refused: true, invalid: 'true', reason: refused.error });
  // New snapshots do not wipe it.
  await advance();
  assert.deepEqual(await marked(), { refused: true, invalid: 'true', reason: refused.error });
  await input.fill('4');
  assert.deepEqual(await marked(), { refused: false, invalid: null, reason: null }, 'changing the field clears it');

  // Back to the project's value: one variable, then all of them.
  await input.fill('300');
  await act('/api/variable', () => input.press('Enter'));
  await act('/api/variable/reset', () => row.locator('button.reset').click());
  assert.deepEqual(await marked(), { refused: false, invalid: null, reason: null });
  assert.equal(await input.inputValue(), '5');
  await setVariable('parameter<.aufloesung>', 1024);
  await setVariable('Ch-1.int_linie<.li_a_bits>', 3);
  await act('/api/variable/reset', () => page.getByTestId('variables-reset').click());
  const s = await state();
  const value = (n) => s.variables.find((v) => v.name === n).value;
  assert.equal(value('parameter<.aufloesung>'), 1280);
  assert.equal(value('Ch-1.int_linie<.li_a_bits>'), 0);
  assert.equal(value('Ch-1.intern<.aktuelle_maschine>'), 1);
  assert.equal(await page.getByTestId('variable-parameter<.aufloesung>').locator('input').inputValue(), '1280');
});

test('on a 1366 x 768 screen the page stays in view beside a panel that scrolls, at every resolution', async () => {
  await page.setViewportSize({ width: 1366, height: 768 });
  try {
    for (const resolution of resolutions) {
      await setVariable('parameter<.aufloesung>', resolution);
      await restart();
      const before = await page.evaluate(() => {
        const box = (s) => {
          const r = document.querySelector(s).getBoundingClientRect();
          return { x: r.x, y: r.y, width: r.width, height: r.height };
        };
        return { page: box('#page-frame'), fit: box('#page-fit'), panel: box('#panel') };
      });
      const screen = { x: 0, y: 0, width: 1366, height: 768 };
      assert.ok(inside(before.page, screen), `${resolution}: the whole page ${JSON.stringify(before.page)} is in view`);
      assert.ok(inside(before.panel, screen), `${resolution}: the panel is in view`);
      assert.ok(before.panel.x >= before.fit.x + before.fit.width, `${resolution}: the panel is beside the page`);
      assert.ok(before.panel.width >= 320, `${resolution}: the panel is ${before.panel.width} px wide`);
      // The panel scrolls on its own; the page does not move.
      const scrolled = await page.evaluate(() => {
        const panel = document.querySelector('#panel');
        panel.scrollTop = panel.scrollHeight;
        const last = document.querySelector('#log-events').getBoundingClientRect();
        const r = document.querySelector('#page-frame').getBoundingClientRect();
        return { scrolls: panel.scrollTop > 0, lastInView: last.bottom <= window.innerHeight + 1,
          page: { x: r.x, y: r.y, width: r.width, height: r.height }, windowScroll: window.scrollY };
      });
      assert.equal(scrolled.scrolls, true, `${resolution}: the panel scrolls`);
      assert.equal(scrolled.lastInView, true, `${resolution}: the panel's end can be reached`);
      assert.deepEqual(scrolled.page, before.page, `${resolution}: the page stays where it was`);
      assert.equal(scrolled.windowScroll, 0);
      // And the scaled page still takes the operator's keys.
      const reply = await act('/api/key', () => key(11).click());
      assert.equal(reply.raised, true);
      await page.evaluate(() => { document.querySelector('#panel').scrollTop = 0; });
    }
  } finally {
    await page.setViewportSize({ width: 2000, height: 1120 });
  }
  assert.deepEqual(pageErrors, []);
});
