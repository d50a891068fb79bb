// The simulator's page: draws the cabinet page from the server's snapshots and sends the operator's
// and the commissioner's changes back as JSON.
'use strict';

const $ = (selector) => document.querySelector(selector);
const cabinet = { latest: null, snapshots: 0, changes: [], lastTick: 0 };
window.cabinet = cabinet;

// --- talking to the server

async function post(path, body = {}) {
  let reply;
  try {
    const response = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    reply = await response.json().catch(() => ({ error: `answer ${response.status}` }));
    reply.status = response.status;
  } catch (e) {
    reply = { error: String(e), status: 0 };
  }
  if (reply.error) toast(reply.error, true);
  return reply;
}

let toastTimer = 0;
function toast(text, error = false) {
  const t = $('#toast');
  t.textContent = text;
  t.classList.toggle('error', error);
  t.classList.add('shown');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => t.classList.remove('shown'), 3000);
}

function connect() {
  const events = new EventSource('/events');
  events.addEventListener('open', () => {
    $('#connection').textContent = 'live';
    cabinet.latest = null;  // a new stream starts with the whole page again
  });
  events.addEventListener('error', () => { $('#connection').textContent = 'reconnecting…'; });
  events.addEventListener('tick', (e) => {
    const tick = JSON.parse(e.data);
    cabinet.lastTick = tick.tick;
    $('#tick').textContent = tick.tick;
  });
  events.addEventListener('snapshot', (e) => {
    const receivedAt = Date.now();
    const state = JSON.parse(e.data);
    const before = cabinet.latest;
    cabinet.latest = state;
    cabinet.snapshots += 1;
    cabinet.lastTick = Math.max(cabinet.lastTick, state.tick);
    render(state);
    // The first snapshot of a stream is the page as it is, not a change.
    const live = before !== null;
    const changed = live ? keyChanges(before, state) : [];
    // Shown: once the browser has had a frame to paint what render() set.
    requestAnimationFrame(() => {
      const shownAt = Date.now();
      if (live) $('#delay').textContent = `${shownAt - state.changedAtMs} ms`;
      for (const what of changed) {
        cabinet.changes.push({
          what, sequence: state.sequence, tick: state.tick, changedAtMs: state.changedAtMs,
          publishedAtMs: state.publishedAtMs, receivedAtMs: receivedAt, shownAtMs: shownAt,
        });
      }
      if (cabinet.changes.length > 500) cabinet.changes.splice(0, cabinet.changes.length - 500);
    });
  });
}

// What changed on the key bar between two snapshots: "key 4 colour #0000ff", "key 3 on".
function keyChanges(before, after) {
  const was = before?.page?.footer?.keys ?? [];
  const now = after?.page?.footer?.keys ?? [];
  const out = [];
  for (const key of now) {
    const old = was[key.key - 1];
    if (!old || old.colour !== key.colour) out.push(`key ${key.key} colour ${key.colour}`);
    if (!old || old.enabled !== key.enabled) out.push(`key ${key.key} ${key.enabled ? 'on' : 'off'}`);
  }
  return out;
}

// --- drawing the page

function place(element, rect) {
  element.style.top = `${rect.top}px`;
  element.style.width = `${rect.width}px`;
  element.style.height = `${rect.height}px`;
  element.style.left = `${rect.left}px`;
}

function setImage(img, url) {
  if (!url) { img.hidden = true; img.removeAttribute('src'); return; }
  if (img.getAttribute('src') !== url) img.setAttribute('src', url);
  img.hidden = false;
}

function buildKeys() {
  const footer = $('#footer');
  for (let k = 1; k <= 11; k += 1) {
    const key = document.createElement('button');
    key.className = 'key';
    key.dataset.key = k;
    key.setAttribute('data-testid', `key-${k}`);
    key.innerHTML = '<span class="top"><img alt=""><span class="sign" aria-hidden="true" hidden></span></span>'
      + '<span class="label"></span><span class="state" hidden></span>';
    key.addEventListener('click', async () => {
      const reply = await post('/api/key', { key: k });
      if (reply.raised === false) toast(`Key ${k} is switched off: nothing happened`);
    });
    footer.appendChild(key);
  }
}

// The page's own scale against its design width, for the sizes the simulator draws in.
let pageScale = 1;

// Fits a key's text into its place without cutting a word: the text at the largest size that fits
// on one line or, where it has words, on two; then the text table's short text the same way; at the
// smallest size whatever is left, marked so that a test sees it.
function fitLabel(label, text, shortText) {
  const base = Math.max(10, 13 * pageScale);
  const smallest = 9;
  const candidates = [text];
  if (shortText && shortText !== text) candidates.push(shortText);
  for (const candidate of candidates) {
    label.textContent = candidate;
    const lines = /\s/.test(candidate.trim()) ? [1, 2] : [1];
    for (let size = base; size >= smallest; size -= 0.5) {
      for (const n of lines) {
        label.style.fontSize = `${size}px`;
        label.style.maxHeight = `${n * 1.3 + 0.05}em`;
        if (label.scrollWidth <= label.clientWidth && label.scrollHeight <= label.clientHeight + 1) {
          label.dataset.fit = candidate === text ? 'text' : 'short';
          return;
        }
      }
    }
  }
  label.dataset.fit = 'overflow';
}

function renderFooter(footer) {
  const element = $('#footer');
  element.hidden = !footer;
  if (!footer) return;
  place(element, footer.rect);
  const gap = Math.max(2, Math.round(4 * pageScale));
  element.style.gap = `${gap}px`;
  element.style.padding = `${gap}px`;
  element.style.fontSize = `${Math.max(10, 13 * pageScale)}px`;
  footer.keys.forEach((key, i) => {
    const button = element.children[i];
    button.style.backgroundColor = key.colour;
    button.dataset.colour = key.colour;
    button.dataset.enabled = String(key.enabled);
    button.dataset.alarm = key.alarm;
    button.classList.toggle('off', !key.enabled);
    button.title = `key ${key.key} · text ${key.textNumber} · ${key.picture || 'no picture'} · `
      + `${key.enabled ? 'on' : 'off'}${key.alarm === 'none' ? '' : ` · ${key.alarm}`}`;
    setImage(button.querySelector('img'), key.pictureUrl);
    const sign = button.querySelector('.sign');
    sign.hidden = key.alarm === 'none';
    sign.className = `sign ${key.alarm}`;
    const state = button.querySelector('.state');
    state.hidden = key.enabled;
    state.textContent = key.enabled ? '' : footer.offText;
    const label = button.querySelector('.label');
    const fitted = `${key.text}\u0000${key.shortText}\u0000${button.clientWidth}x${button.clientHeight}`
      + `\u0000${key.enabled}`;
    if (label.dataset.fitted !== fitted) {
      fitLabel(label, key.text, key.shortText);
      label.dataset.fitted = fitted;
    }
  });
}

function renderHeader(header) {
  const element = $('#header');
  element.hidden = !header;
  if (!header) return;
  place(element, header.rect);
  element.style.fontSize = `${Math.max(11, Math.round(18 * pageScale))}px`;
  element.querySelector('.events').textContent = header.texts.events;
  element.querySelector('.high-alarm').textContent = header.texts.highAlarm;
  const test = element.querySelector('.test-indication');
  test.textContent = header.texts.test;
  test.hidden = !header.testIndication;
  element.dataset.test = String(header.testIndication);
  element.dataset.events = String(header.eventsPresent);
}

function renderCaption(caption) {
  const element = $('#caption');
  element.hidden = !caption;
  if (!caption) return;
  place(element, caption.rect);
  element.textContent = caption.text;
  element.style.fontFamily = `"${caption.fontFamily}", "Lucida Grande", "DejaVu Sans", sans-serif`;
  element.style.fontSize = `${caption.fontPoints}pt`;
  element.style.fontWeight = caption.bold ? 'bold' : 'normal';
  element.style.textAlign = caption.textAlign;
  element.style.direction = caption.mirrored ? 'rtl' : 'ltr';
  element.style.backgroundColor = caption.background;
  element.title = `${caption.textKey} · ${caption.fontClass || 'no font class'} · alignment ${caption.alignment}`;
}

// Places `element` at `rect` (page pixels) relative to the box at `origin`.
function placeIn(element, rect, origin) {
  place(element, { left: rect.left - origin.left, top: rect.top - origin.top, width: rect.width, height: rect.height });
}

// The strip draws where it has laid itself out: its band, and in it the cells of the test step and
// of the alarms it shows.
function renderStrip(info) {
  const element = $('#alarm-strip');
  element.hidden = !info;
  if (!info) return;
  place(element, info.rect);
  element.style.fontSize = `${info.fontPx}px`;
  element.style.lineHeight = `${info.lineHeight}px`;
  element.style.backgroundColor = '#ffffffcc';
  element.replaceChildren(...info.cells.map((cell) => {
    const div = document.createElement('div');
    placeIn(div, cell.rect, info.rect);
    if (cell.line < 0) {
      div.className = 'cell test-step';
      div.setAttribute('data-testid', 'test-step');
      div.textContent = info.testStepText;
      return div;
    }
    const line = info.lines[cell.line];
    div.className = 'cell alarm-line';
    div.setAttribute('data-testid', 'alarm-line');
    if (info.testMode && info.testStep === cell.line + 1) div.classList.add('current');
    if (cell.symbol && line.picture) {
      const img = document.createElement('img');
      img.src = line.picture.url;
      img.alt = line.symbol;
      img.className = 'symbol';
      placeIn(img, cell.symbol, cell.rect);
      div.appendChild(img);
    } else if (cell.symbol && line.symbol) {
      const missing = document.createElement('span');
      missing.className = 'missing symbol';
      missing.title = line.symbol;
      placeIn(missing, cell.symbol, cell.rect);
      div.appendChild(missing);
    }
    const text = document.createElement('span');
    text.className = 'text';
    text.textContent = line.text;
    placeIn(text, cell.text, cell.rect);
    div.appendChild(text);
    return div;
  }));
  element.title = info.hiddenLines > 0 ? `${info.hiddenLines} more alarms` : '';
  element.dataset.testMode = String(info.testMode);
  element.dataset.testStep = String(info.testStep);
  element.dataset.hiddenLines = String(info.hiddenLines);
}

// The whole page in view beside the panel: scaled down, never up, where the window is smaller.
function fitPage() {
  const page = cabinet.latest?.page;
  if (!page) return;
  const panelWidth = 340;
  const gaps = 12 * 3;
  const room = {
    width: window.innerWidth - panelWidth - gaps,
    height: window.innerHeight - 24 - $('#status-line').offsetHeight - 6,
  };
  const scale = Math.min(1, room.width / page.width, room.height / page.height);
  const frame = $('#page-frame');
  frame.style.transform = scale < 1 ? `scale(${scale})` : '';
  $('#page-fit').style.width = `${Math.floor(page.width * scale)}px`;
  $('#page-fit').style.height = `${Math.floor(page.height * scale)}px`;
  $('#page-fit').dataset.scale = String(scale);
}
window.addEventListener('resize', fitPage);

function renderPage(page) {
  const element = $('#page');
  $('#no-page').hidden = !!page;
  element.hidden = !page;
  if (!page) return;
  pageScale = page.width / 1280;
  // The page places its children the same way for every language: what a right-to-left client
  // changes is the caption's alignment, as the page itself does.
  element.style.width = `${page.width}px`;
  element.style.height = `${page.height}px`;
  element.style.backgroundColor = page.backColour;
  const background = page.picture ? `url("${page.picture.url}")` : 'none';
  if (element.style.backgroundImage !== background) element.style.backgroundImage = background;
  $('#page-frame').style.width = `${page.width}px`;
  $('#page-frame').style.height = `${page.height}px`;
  fitPage();
  renderHeader(page.header);
  renderCaption(page.caption);
  renderStrip(page.alarmInfo);
  renderFooter(page.footer);
}

function renderMessageBox(box) {
  const element = $('#message-box');
  element.hidden = !box;
  if (!box) return;
  element.dataset.id = box.id;
  $('#message-text').textContent = box.text;
}

// --- the panel

function time(ms) { return new Date(ms).toISOString().slice(11, 23); }

function renderLog(selector, entries, line) {
  const list = $(selector);
  const shown = entries.slice(-40).reverse();
  list.replaceChildren(...shown.map((entry) => {
    const li = document.createElement('li');
    li.textContent = line(entry);
    return li;
  }));
}

function renderLogs(logs) {
  renderLog('#log-writes', logs.writes, (w) => `${time(w.atMs)} ${w.by}: ${w.name} = ${JSON.stringify(w.value)} (${w.passedType})`);
  renderLog('#log-screens', logs.screens, (s) => `${time(s.atMs)} screen ${s.screen} ${JSON.stringify(s.variables)}`);
  renderLog('#log-reports', logs.reports, (r) => `${time(r.atMs)} ${r.number} ${r.description} (${r.procedure})`);
  renderLog('#log-boxes', logs.messageBoxes, (b) => `${time(b.shownAtMs)} #${b.id} ${b.text}${b.closedAtMs ? ' · closed' : ' · open'}`);
  renderLog('#log-events', logs.events, (e) => `${time(e.atMs)} ${e.what}`);
}

function renderAlarms(alarms) {
  $('#alarms tbody').replaceChildren(...alarms.map((a) => {
    const tr = document.createElement('tr');
    for (const value of [a.id, a.group, a.machine || '', a.key || '', a.severity, a.symbol, a.text]) {
      const td = document.createElement('td');
      td.textContent = value;
      tr.appendChild(td);
    }
    const td = document.createElement('td');
    const remove = document.createElement('button');
    remove.textContent = 'remove';
    remove.addEventListener('click', () => post('/api/alarms/remove', { id: a.id }));
    td.appendChild(remove);
    tr.appendChild(td);
    return tr;
  }));
}

function renderCounts(counts) {
  $('#counts tbody').replaceChildren(...counts.map((c) => {
    const tr = document.createElement('tr');
    for (const value of [c.group, c.kind, c.first, c.second, c.valid]) {
      const td = document.createElement('td');
      td.textContent = value;
      if (c.overridden) td.className = 'overridden';
      tr.appendChild(td);
    }
    const td = document.createElement('td');
    if (c.overridden) {
      const clear = document.createElement('button');
      clear.textContent = 'clear override';
      clear.addEventListener('click', () => post('/api/override/clear', { group: c.group, kind: c.kind }));
      td.appendChild(clear);
    }
    tr.appendChild(td);
    return tr;
  }));
}

// A typed value as the variable's type reads it; what does not read goes as text, for the runtime
// to judge.
function typedValue(type, text) {
  const t = text.trim();
  if (type === 'BSTR') return text;
  if (type === 'BOOL') {
    if (/^(true|-1)$/i.test(t)) return true;
    if (/^(false|0)$/i.test(t)) return false;
    return text;
  }
  return t !== '' && !Number.isNaN(Number(t)) ? Number(t) : text;
}

function shownValue(type, value) {
  return type === 'BOOL' ? (value ? 'TRUE' : 'FALSE') : String(value);
}

// Marks a field with why the runtime refused its value, until the field is changed.
function markRefused(tr, reason) {
  const input = tr.querySelector('input');
  const note = tr.querySelector('.reason');
  input.classList.toggle('refused', !!reason);
  if (reason) input.setAttribute('aria-invalid', 'true'); else input.removeAttribute('aria-invalid');
  note.hidden = !reason;
  note.textContent = reason || '';
}

function renderVariables(variables) {
  const body = $('#variables tbody');
  const rows = new Map([...body.children].map((tr) => [tr.dataset.name, tr]));
  for (const v of variables) {
    let tr = rows.get(v.name);
    if (!tr) {
      tr = document.createElement('tr');
      tr.dataset.name = v.name;
      tr.setAttribute('data-testid', `variable-${v.name}`);
      tr.innerHTML = '<td class="name"></td><td class="type"></td>'
        + '<td><form><input aria-describedby=""></form><span class="reason" role="alert" hidden></span></td>'
        + '<td><button type="button" class="reset">reset</button></td>';
      tr.querySelector('.name').textContent = v.name;
      const input = tr.querySelector('input');
      const note = tr.querySelector('.reason');
      note.id = `reason-${body.children.length}`;
      input.setAttribute('aria-describedby', note.id);
      input.addEventListener('input', () => {
        input.dataset.dirty = '1';
        markRefused(tr, null);
      });
      tr.querySelector('form').addEventListener('submit', async (e) => {
        e.preventDefault();
        const reply = await post('/api/variable', { name: v.name, value: typedValue(tr.dataset.type, input.value) });
        if (reply.error) {
          markRefused(tr, reply.error);
        } else {
          delete input.dataset.dirty;
          markRefused(tr, null);
          toast(`${v.name} = ${JSON.stringify(reply.value)}: restart the page to apply it at start-up`);
        }
      });
      tr.querySelector('.reset').addEventListener('click', async () => {
        const reply = await post('/api/variable/reset', { name: v.name });
        if (!reply.error) {
          delete input.dataset.dirty;
          markRefused(tr, null);
          // The field shows the value the runtime holds, also when the reset changed nothing.
          if (cabinet.latest) renderVariables(cabinet.latest.variables);
        }
      });
      body.appendChild(tr);
    }
    tr.dataset.type = v.type;
    tr.querySelector('.type').textContent = v.type;
    const changed = v.projectValue !== undefined && v.projectValue !== v.value;
    tr.classList.toggle('changed', changed);
    const reset = tr.querySelector('.reset');
    reset.title = v.projectValue === undefined ? '' : `the project's value: ${shownValue(v.type, v.projectValue)}`;
    const input = tr.querySelector('input');
    if (!input.dataset.dirty && document.activeElement !== input) input.value = shownValue(v.type, v.value);
  }
}

function render(state) {
  renderPage(state.page);
  renderMessageBox(state.messageBox);
  $('#page-name').textContent = state.pageName ? `page ${state.pageName}` : '';
  $('#step-clock').hidden = state.clock !== 'stepped';
  if (document.activeElement !== $('#language')) $('#language').value = state.language;
  $('#header-follows').checked = state.headerFollows;
  renderAlarms(state.alarms);
  renderCounts(state.counts);
  renderVariables(state.variables);
  renderLogs(state.logs);
}

// --- the panel's controls

function wire() {
  for (const button of document.querySelectorAll('[data-action="restart"]'))
    button.addEventListener('click', () => post('/api/restart'));
  for (const button of document.querySelectorAll('[data-header]')) {
    button.addEventListener('click', () => {
      const body = { event: button.dataset.header };
      if (body.event === 'high-alarm') {
        body.alarm = Number($('#high-alarm').value);
        body.machine = Number($('#high-machine').value);
      }
      post('/api/header', body);
    });
  }
  $('#step-clock').addEventListener('click', () => post('/api/clock', { seconds: 1 }));
  $('#end-of-test').addEventListener('click', () => post('/api/alarm-info', { event: 'end-of-test-mode' }));
  $('#message-ok').addEventListener('click', () => post('/api/message-box/ok', { id: Number($('#message-box').dataset.id) }));
  $('#language').addEventListener('change', (e) => post('/api/language', { language: e.target.value }));
  $('#alarm-form').addEventListener('submit', (e) => {
    e.preventDefault();
    const f = new FormData(e.target);
    post('/api/alarms', {
      group: f.get('group'), machine: Number(f.get('machine')), severity: f.get('severity'),
      symbol: f.get('symbol'), text: f.get('text'),
    });
  });
  $('#alarms-clear').addEventListener('click', () => post('/api/alarms/clear'));
  $('#header-follows').addEventListener('change', (e) => post('/api/header/follows', { on: e.target.checked }));
  $('#variables-reset').addEventListener('click', async () => {
    const reply = await post('/api/variable/reset', { all: true });
    if (reply.error) return;
    for (const tr of $('#variables tbody').children) {
      delete tr.querySelector('input').dataset.dirty;
      markRefused(tr, null);
    }
    if (cabinet.latest) renderVariables(cabinet.latest.variables);
  });
  $('#override-form').addEventListener('submit', (e) => {
    e.preventDefault();
    const f = new FormData(e.target);
    post('/api/override', {
      group: Number(f.get('group')), kind: Number(f.get('kind')), first: Number(f.get('first')),
      second: Number(f.get('second')), valid: f.get('valid') === 'on',
    });
  });
}

buildKeys();
wire();
connect();
