// How far the position the page publishes is from what the listener hears,
// in a browser whose sound goes to a private audio server
// (scripts/private_session.sh --sound).  The page plays a song of clicks,
// one every 240 ms (qv_heard_probe --write-song), as its show's music, while
// qv_heard_probe --record records the server's sink and places each click's
// onset on the wall clock by the server's own timing.  The page's side is
// read in the page by `heardWatcher`, a script for the head of the page:
//   - the heard mapping: at each of the worklet's reports, the song frame
//     the page says is heard at which moment of its clock (quorvaneHeard's
//     answer); each click put through the newest mapping the page had
//     before the click was heard gives when the page says it is heard;
//   - status(): the moment its row turns to a click row (polled every
//     millisecond or so, and counted only where the poll before was less
//     than 6 ms earlier; the show publishes once a retrace, 14 ms).
// The page's clock (performance.now) is put on the wall clock by the
// moments Date.now() steps.  Errors are published minus heard, in ms:
// negative when the page is early.
import { spawn, spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { repo } from './support.mjs';

const probe = join(repo, 'build/qv_heard_probe');
const rate = 48000;
const clickFrames = 2 * 5760; // a click every two rows of 120 ms

export function writeClickSong(path) {
  const r = spawnSync(probe, ['--write-song', path], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`qv_heard_probe --write-song: status ${r.status} ${r.stderr}`);
}

// Before the page's scripts; it wraps quorvaneHeard once they have run.
export const heardWatcher = `<script>
(function () {
  const p = window.qvHeard = { reports: [], rows: [], offsets: [], posted: 0, firstSound: -1 };
  // The song frame of its first sound: the frames handed to the worklet
  // since the song began, up to the first sample that is not silent.
  const Node = window.AudioWorkletNode;
  if (Node) window.AudioWorkletNode = class extends Node {
    constructor(...a) {
      super(...a);
      const post = this.port.postMessage.bind(this.port);
      this.port.postMessage = (m, t) => {
        if (m.type === 'begin') p.posted = 0;
        if (m.type === 'data') {
          if (p.firstSound < 0) {
            const i = m.samples.findIndex((v) => v !== 0);
            if (i >= 0) p.firstSound = p.posted + (i >> 1);
          }
          p.posted += m.samples.length / 2;
        }
        return post(m, t);
      };
    }
  };
  addEventListener('load', () => {
    const heard = window.quorvaneHeard;
    window.quorvaneHeard = function (c, m) {
      const r = heard.apply(this, arguments);
      p.reports.push({ now: arguments[4], song: r[0], ms: r[1] });
      return r;
    };
    let last = -1, polled = performance.now();
    setInterval(() => {
      const s = window.quorvane && window.quorvane.status();
      const t = performance.now();
      if (s && s.row !== last) {
        // Only where the poll before was close enough to tell when.
        if (last >= 0 && t - polled < 6) p.rows.push({ row: s.row, ms: (polled + t) / 2 });
        last = s.row;
      }
      polled = t;
    }, 1);
  });
  // Date.now() minus performance.now() just after Date.now() steps.
  p.clock = () => {
    for (let i = 0; i < 9; ++i) {
      const d0 = Date.now();
      let d;
      while ((d = Date.now()) === d0);
      p.offsets.push(d - performance.now());
    }
    return p.offsets.slice().sort((a, b) => a - b)[p.offsets.length >> 1];
  };
})();
</script>`;

// What the watcher gathered, from the page (an evaluate of this function).
export function readWatcher() {
  return { offset: window.qvHeard.clock(), reports: window.qvHeard.reports, rows: window.qvHeard.rows,
    firstSound: window.qvHeard.firstSound };
}

// qv_heard_probe --record for `seconds`: `started` resolves once it
// records, `done` with {frame0 (wall ms), onsets (frames)}.
export function recordClicks(seconds) {
  const child = spawn(probe, ['--record', '--seconds', String(seconds)], { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '', frame0 = NaN, started;
  const onsets = [];
  const ready = new Promise((r) => { started = r; });
  child.stderr.on('data', (b) => { errors += b; });
  createInterface({ input: child.stdout }).on('line', (line) => {
    const [word, value] = line.split(' ');
    if (word === 'recording') started();
    else if (word === 'frame0') frame0 = Number(value);
    else if (word === 'onset') onsets.push(Number(value));
  });
  const done = new Promise((resolve, reject) => child.once('exit', (code) => {
    if (code !== 0) reject(new Error(`qv_heard_probe --record: status ${code}: ${errors}`));
    else resolve({ frame0, onsets });
  }));
  return { started: Promise.race([ready, done]), done };
}

// The errors (ms) of the page's heard mapping and of its published row,
// one per click heard.
export function heardErrors({ frame0, onsets }, page) {
  const wall = (pageMs) => pageMs + page.offset;
  const heardAt = onsets.map((f) => frame0 + f * 1000 / rate);
  // The first click heard is the song's first sound (the page is silent
  // before it); the others follow every clickFrames, counted by the
  // recording's own frames, so that an error in the page's mapping cannot
  // shift the count.
  const mapping = [];
  onsets.forEach((f, i) => {
    const song = page.firstSound + Math.round((f - onsets[0]) / clickFrames) * clickFrames;
    let r = null;
    for (const x of page.reports) if (wall(x.now) <= heardAt[i] && x.song >= 0) r = x;
    if (r) mapping.push(wall(r.ms) + (song - r.song) * 1000 / rate - heardAt[i]);
  });
  // The nearest click to each change to a click row, within half the
  // distance between clicks.
  const published = [];
  for (const row of page.rows) {
    if (row.row % 2 !== 0) continue;
    const t = wall(row.ms);
    let best = Infinity;
    for (const h of heardAt) if (Math.abs(t - h) < Math.abs(best)) best = t - h;
    if (Math.abs(best) < clickFrames * 500 / rate) published.push(best);
  }
  return { mapping, published };
}

const sorted = (a) => a.slice().sort((x, y) => x - y);
const quantile = (a, q) => (a.length ? sorted(a)[Math.min(a.length - 1, Math.round(q * (a.length - 1)))] : NaN);

// {median, p95} of the errors' sizes, their signed median, lowest and
// highest, and a line that says them.
export function errorFigures(errors) {
  const sizes = errors.map(Math.abs);
  const f = { median: quantile(sizes, 0.5), p95: quantile(sizes, 0.95), signed: quantile(errors, 0.5),
    low: Math.min(...errors), high: Math.max(...errors) };
  const ms = (x) => x.toFixed(1);
  f.text = `${errors.length} clicks, error median ${ms(f.median)} ms, p95 ${ms(f.p95)} ms (|error|); ` +
    `signed median ${ms(f.signed)} ms, from ${ms(f.low)} to ${ms(f.high)}`;
  return f;
}
