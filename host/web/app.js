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
    key.dataset.testid = `key-${k}`;
    key.setAttribute('data-testid', `key-${k}`);
    key.innerHTML = '<img alt=""><span class="label"></span><span class="state"></span>';
    key.addEventListener('click', async () => {
      const reply = await post('/api/key', { key: k });
      if (reply.raised === false) toast(`Key ${k} is switched off: nothing happened`);
    });
    footer.appendChild(key);
  }
}

function renderFooter(footer) {
  const element = $('#footer');
  element.hidden = !footer;
  if (!footer) return;
  place(element, footer.rect);
  footer.keys.forEach((key, i) => {
    const button = element.children[i];
    button.style.backgroundColor = key.colour;
    button.dataset.colour = key.colour;
    button.dataset.enabled = String(key.enabled);
    button.classList.toggle('off', !key.enabled);
    button.title = `key ${key.key} · text ${key.textNumber} · ${key.picture || 'no picture'} · ${key.enabled ? 'on' : 'off'}`;
    setImage(button.querySelector('img'), key.pictureUrl);
    button.querySelector('.label').textContent = key.text;
    button.querySelector('.state').textContent = key.enabled ? '' : 'off';
  });
}

function renderHeader(header) {
  const element = $('#header');
  element.hidden = !header;
  if (!header) return;
  place(element, header.rect);
  element.querySelector('.events').textContent = header.eventsPresent ? 'Events present' : 'No events';
  element.querySelector('.high-alarm').textContent = header.highAlarm
    ? `Highest alarm ${header.highAlarm}, machine ${header.highAlarmMachine}` : '';
  element.querySelector('.test-indication').hidden = !header.testIndication;
  element.dataset.test = String(header.testIndication);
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

function renderStrip(info) {
  const element = $('#alarm-strip');
  element.hidden = !info;
  if (!info) return;
  place(element, info.rect);
  const lines = element.querySelector('.lines');
  lines.replaceChildren(...info.lines.map((line, i) => {
    const div = document.createElement('div');
    div.className = 'alarm-line';
    div.setAttribute('data-testid', 'alarm-line');
    if (info.testMode && info.testStep === i + 1) div.classList.add('current');
    if (line.picture) {
      const img = document.createElement('img');
      img.src = line.picture.url;
      img.alt = line.symbol;
      div.appendChild(img);
    } else if (line.symbol) {
      const missing = document.createElement('span');
      missing.className = 'missing';
      missing.textContent = line.symbol;
      div.appendChild(missing);
    }
    div.appendChild(document.createTextNode(line.text));
    return div;
  }));
  const step = element.querySelector('.test-step');
  step.hidden = !info.testMode;
  step.textContent = `Test step ${info.testStep} of ${info.lines.length}`;
  element.dataset.testMode = String(info.testMode);
  element.dataset.testStep = String(info.testStep);
}

function renderPage(page) {
  const element = $('#page');
  $('#no-page').hidden = !!page;
  element.hidden = !page;
  if (!page) return;
  // The page places its children the same way for every language: what a right-to-left client
  // changes is the caption's alignment, as the page itself does.
  element.style.width = `${page.width}px`;
  element.style.height = `${page.height}px`;
  element.style.backgroundColor = page.backColour;
  const background = page.picture ? `url("${page.picture.url}")` : 'none';
  if (element.style.backgroundImage !== background) element.style.backgroundImage = background;
  $('#page-frame').style.width = `${page.width}px`;
  $('#page-frame').style.height = `${page.height}px`;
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

function renderVariables(variables) {
  const body = $('#variables tbody');
  const rows = new Map([...body.children].map((tr) => [tr.dataset.name, tr]));
  for (const v of variables) {
    let tr = rows.get(v.name);
    if (!tr) {
      tr = document.createElement('tr');
      tr.dataset.name = v.name;
      tr.setAttribute('data-testid', `variable-${v.name}`);
      tr.innerHTML = '<td class="name"></td><td class="type"></td><td><form><input></form></td>';
      tr.querySelector('.name').textContent = v.name;
      const input = tr.querySelector('input');
      input.addEventListener('input', () => { input.dataset.dirty = '1'; });
      tr.querySelector('form').addEventListener('submit', async (e) => {
        e.preventDefault();
        const reply = await post('/api/variable', { name: v.name, value: typedValue(tr.dataset.type, input.value) });
        if (!reply.error) {
          delete input.dataset.dirty;
          toast(`${v.name} = ${JSON.stringify(reply.value)}: restart the page to apply it at start-up`);
        }
      });
      body.appendChild(tr);
    }
    tr.dataset.type = v.type;
    tr.querySelector('.type').textContent = v.type;
    const input = tr.querySelector('input');
    const shown = v.type === 'BOOL' ? (v.value ? 'TRUE' : 'FALSE') : String(v.value);
    if (!input.dataset.dirty && document.activeElement !== input) input.value = shown;
  }
}

function render(state) {
  renderPage(state.page);
  renderMessageBox(state.messageBox);
  $('#page-name').textContent = state.pageName ? `page ${state.pageName}` : '';
  $('#step-clock').hidden = state.clock !== 'stepped';
  if (document.activeElement !== $('#language')) $('#language').value = state.language;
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
