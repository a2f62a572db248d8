// Figures of the show in a browser, each printed with its unit (scripts/web.sh
// --figures builds everything first and runs this headed, on a private
// display with a private audio server: scripts/private_session.sh):
//   - transfer: every file of the site, plain and gzip (level 9), and in all;
//   - in each engine (Chromium, Firefox ESR, WebKitGTK; QV_WEB_ENGINES
//     chooses some):
//     - page load to the start screen, start click to the first frame (the
//       page's own performance marks, median of 3 loads);
//     - the whole browser's CPU while the demo show's menu waits with the
//       music playing, against a floor page (scripts/web_floor/: a 70 Hz
//       timer and a worklet fed at the page's rate with samples made in
//       advance, nothing else) in a second browser of the same engine, both
//       measured over the same windows of 10 s (each browser's whole process
//       tree, the threads' own run times), with the load average: the
//       medians and their ratio, and the threads where the page's extra goes;
//     - the built-in tour in real time (index.html?tour): underruns and
//       quanta held counted in the worklet, and the audio server's sink
//       recorded and followed against the native program's render of the
//       tour: the music heard, its gaps, and what was skipped (lost);
//   - the built-in tour headless: node's program against the native one
//     (best of 3 whole runs each).
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { loadavg } from 'node:os';
import { gzipSync } from 'node:zlib';

import { serve } from './web_serve.mjs';
import { engineNames, engines, openBrowser } from '../tests/web/browsers.mjs';
import {
  followSong, nativeProgram, readWav, recordSink, removeScratch, repo, runNative, scratch, site,
} from '../tests/web/support.mjs';

const kb = (n) => (n / 1024).toFixed(1) + ' KiB';
// The machine may be shared: every figure in time says how busy it was.
const load = () => `load average ${loadavg().map((x) => x.toFixed(2)).join(', ')}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
const sampleRate = 48000;
const windowMs = 10000;
const windows = 3;
const chosen = (process.env.QV_WEB_ENGINES || engines.join(' ')).split(/[ ,]+/).filter(Boolean);

// --- transfer ---------------------------------------------------------------------
let plain = 0, packed = 0;
for (const f of readdirSync(site).sort()) {
  const bytes = readFileSync(join(site, f));
  const gz = gzipSync(bytes, { level: 9 }).length;
  plain += bytes.length;
  packed += gz;
  console.log(`transfer: ${f.padEnd(18)} ${kb(bytes.length).padStart(12)} plain ${kb(gz).padStart(12)} gzip`);
}
console.log(`transfer: everything ${kb(plain)} plain, ${kb(packed)} gzip (${(packed / 1e6).toFixed(2)} MB)`);

// --- CPU of a process tree ----------------------------------------------------------

function parentsOf() {
  const parent = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parent.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  return parent;
}

// Every thread of the trees under `roots`: its run time (ns, from
// schedstat), by "process name/thread name#id".
function threadTimes(roots) {
  const parent = parentsOf();
  const inTree = (id) => {
    for (let p = id; p > 1; p = parent.get(p)) if (roots.includes(p)) return true;
    return false;
  };
  const times = new Map();
  for (const id of parent.keys()) {
    if (!inTree(id)) continue;
    let comm;
    try {
      comm = readFileSync(`/proc/${id}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${id}/task`);
    } catch {
      continue;
    }
    for (const t of tasks) {
      try {
        const ns = Number(readFileSync(`/proc/${id}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
        const name = readFileSync(`/proc/${id}/task/${t}/comm`, 'utf8').trim();
        times.set(`${comm}/${name}#${t}`, ns);
      } catch {
        // Gone meanwhile.
      }
    }
  }
  return times;
}

// Percent of one core each thread used between two readings (threads that
// started meanwhile count from nothing; those that ended are lost, which
// the steady state of a waiting page hardly has).
function shares(before, after, ms) {
  const out = new Map();
  for (const [k, v] of after) out.set(k, (v - (before.get(k) || 0)) / 1e6 / ms * 100);
  return out;
}
const total = (m) => [...m.values()].reduce((a, b) => a + b, 0);
// Per thread name with the ids taken off, for where the time goes.
function byName(m) {
  const out = new Map();
  for (const [k, v] of m) {
    const name = k.replace(/#\d+$/, '');
    out.set(name, (out.get(name) || 0) + v);
  }
  return out;
}

// --- each engine --------------------------------------------------------------------

const work = scratch();
const server = await serve(repo, 0);
const base = `http://127.0.0.1:${server.address().port}`;
const sitePath = '/build-web/site/';
const floorPath = '/scripts/web_floor/';
let opened = 0;
const open = (engine) => openBrowser(engine, { profile: join(work, `profile-${++opened}`) });

async function clickMiddle(w, selector) {
  const c = await w.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector);
  await w.click(c.x, c.y);
}

async function startPage(w, path) {
  await w.goto(base + path);
  await w.waitFor(() => window.quorvane && window.quorvane.status().state === 'ready', null, { timeout: 60000, what: 'the start screen' });
  await clickMiddle(w, '#quorvane .qv-cover');
  await w.waitFor(() => performance.getEntriesByName('quorvane-frame').length > 0, null, { what: 'the first frame' });
}

// The tour's music as the native program renders it.
const tourWav = join(work, 'tour.wav');
{
  const r = runNative(work, ['--data', join(repo, 'build'), '--audio-out', tourWav]);
  if (r.status !== 0) throw new Error(`the native tour: status ${r.status}: ${r.stderr}`);
}
const tourSong = readWav(tourWav);

const summary = [];
try {
  for (const engine of chosen) {
    const name = engineNames[engine];
    // --- load and start ---------------------------------------------------------------
    {
      const loads = [], starts = [];
      for (let i = 0; i < 3; ++i) {
        const w = await open(engine);
        try {
          await startPage(w, sitePath);
          const at = await w.evaluate(() => Object.fromEntries(
            ['quorvane-ready', 'quorvane-start', 'quorvane-frame'].map((n) => [n, performance.getEntriesByName(n)[0].startTime])));
          loads.push(at['quorvane-ready']);
          starts.push(at['quorvane-frame'] - at['quorvane-start']);
        } finally {
          await w.close();
        }
      }
      console.log(`${name}: page load to the start screen: ${Math.round(median(loads))} ms (median of 3; ${loads.map(Math.round).join(', ')})`);
      console.log(`${name}: start click to the first frame: ${Math.round(median(starts))} ms (median of 3; ${starts.map(Math.round).join(', ')})`);
    }

    // --- the menu waiting, against the floor, side by side -------------------------------
    {
      const page = await open(engine);
      const floor = await open(engine);
      try {
        await startPage(page, sitePath);
        await floor.goto(base + floorPath);
        await floor.waitFor(() => window.floor && window.floor.status().state === 'ready', null, { what: 'the floor page' });
        await clickMiddle(floor, '#go');
        await floor.waitFor(() => window.floor.status().state === 'running', null, { what: 'the floor page to run' });
        // The demo show's menu is up at 31.2 s of show time.
        await page.waitFor(() => window.quorvane.status().frame >= 70.086 * 34, null, { timeout: 90000, every: 1000, what: 'the menu' });
        const pageShares = [], floorShares = [], pageThreads = [], floorThreads = [];
        for (let i = 0; i < windows; ++i) {
          const s0 = await page.evaluate(() => window.quorvane.status());
          const f0 = await floor.evaluate(() => window.floor.status());
          const p0 = threadTimes(page.roots), q0 = threadTimes(floor.roots);
          const t0 = performance.now();
          await sleep(windowMs);
          const p1 = threadTimes(page.roots), q1 = threadTimes(floor.roots);
          const ms = performance.now() - t0;
          const s1 = await page.evaluate(() => window.quorvane.status());
          const f1 = await floor.evaluate(() => window.floor.status());
          const ps = shares(p0, p1, ms), fs = shares(q0, q1, ms);
          pageShares.push(total(ps));
          floorShares.push(total(fs));
          pageThreads.push(byName(ps));
          floorThreads.push(byName(fs));
          console.log(`${name}: window ${i + 1} (${(ms / 1000).toFixed(1)} s): the page ${total(ps).toFixed(2)} % of a core ` +
            `(${s1.frame - s0.frame} frames, audio ${s1.audio}, ${s1.underruns} underruns, ${s1.held} quanta held), ` +
            `the floor ${total(fs).toFixed(2)} % (${f1.wakes - f0.wakes} wakes, ${f1.reports - f0.reports} reports, ` +
            `${f1.underruns} underruns) (${load()})`);
        }
        const p = median(pageShares), f = median(floorShares);
        console.log(`${name}: the page waiting in the menu ${p.toFixed(2)} %, the floor ${f.toFixed(2)} % of a core ` +
          `(medians of ${windows} windows of ${windowMs / 1000} s, whole browser): ratio ${(p / f).toFixed(2)}`);
        // Where the page's extra goes: its threads against the floor's, by name.
        const mean = (list) => {
          const out = new Map();
          for (const m of list) for (const [k, v] of m) out.set(k, (out.get(k) || 0) + v / list.length);
          return out;
        };
        const pm = mean(pageThreads), fm = mean(floorThreads);
        const names = new Set([...pm.keys(), ...fm.keys()]);
        const rows = [...names].map((k) => [k, pm.get(k) || 0, fm.get(k) || 0])
          .filter(([, a, b]) => a >= 0.1 || b >= 0.1).sort((a, b) => (b[1] - b[2]) - (a[1] - a[2]));
        console.log(`${name}: threads, the page against the floor (% of a core, mean of the windows): ` +
          rows.map(([k, a, b]) => `${k} ${a.toFixed(2)}/${b.toFixed(2)}`).join(', '));
        summary.push({ name, page: p, floor: f });
      } finally {
        await page.close();
        await floor.close();
      }
    }

    // --- the built-in tour in real time ---------------------------------------------------
    {
      const w = await open(engine);
      try {
        await w.goto(base + sitePath + '?tour');
        await w.waitFor(() => window.quorvane && window.quorvane.status().state === 'ready', null, { timeout: 60000, what: 'the start screen' });
        const recording = recordSink();
        await recording.flowing;
        await clickMiddle(w, '#quorvane .qv-cover');
        const t0 = performance.now();
        await w.waitFor(() => window.quorvane.status().state === 'ended', null, { timeout: 300000, every: 1000, what: 'the tour to end' });
        const seconds = (performance.now() - t0) / 1000;
        const s = await w.evaluate(() => window.quorvane.status());
        const frames = await recording.stop();
        let heard, lost = '-';
        if (engine === 'chromium') {
          // Its output mixes in floating point and may resample: not
          // followed sample for sample.
          heard = `the sink played ${(frames.filter((v) => v !== 0).length / 2 / sampleRate).toFixed(1)} s of sound`;
        } else {
          const followed = followSong(frames, tourSong, tourSong.length / 2);
          lost = followed.skips.reduce((a, [, n]) => a + n, 0);
          const gapFrames = followed.gaps.reduce((a, [, n]) => a + n, 0);
          const differing = followed.differs.reduce((a, [, n]) => a + n, 0);
          heard = `the sink played ${(followed.heard / sampleRate).toFixed(1)} s of the song sample for sample ` +
            `as the native program renders it (up to the closing fade), ${followed.gaps.length} gaps ` +
            `(${(gapFrames / sampleRate * 1000).toFixed(0)} ms), ${followed.skips.length} skips: ${lost} frames lost; ` +
            `${followed.differs.length} stretches of ${differing} frames in all where the samples differ`;
        }
        console.log(`${name}: built-in tour in the page: ${seconds.toFixed(1)} s, ${s.frame} frames, audio ${s.audio}, ` +
          `${s.underruns} underruns and ${s.held} quanta held counted in the worklet; ${heard} (${load()})`);
        Object.assign(summary[summary.length - 1], { underruns: s.underruns, lost });
      } finally {
        await w.close();
      }
    }
  }
} finally {
  server.close();
  removeScratch(work);
}

console.log('the page waiting in the menu against the floor (% of a core, whole browser), and the tour:');
for (const r of summary)
  console.log(`  ${r.name.padEnd(9)} page ${r.page.toFixed(2).padStart(6)}  floor ${r.floor.toFixed(2).padStart(6)}  ` +
    `ratio ${(r.page / r.floor).toFixed(2)}  tour underruns ${r.underruns ?? '-'}, frames lost ${r.lost ?? '-'}`);

// --- headless tour: node against native ------------------------------------------------
function best(argv) {
  let bestMs = Infinity;
  for (let i = 0; i < 3; ++i) {
    const t0 = performance.now();
    const r = spawnSync(argv[0], argv.slice(1), { stdio: 'ignore' });
    if (r.status !== 0) throw new Error(`${argv.join(' ')}: status ${r.status}`);
    bestMs = Math.min(bestMs, performance.now() - t0);
  }
  return bestMs;
}
const data = join(repo, 'build');
const native = best([nativeProgram, '--headless', '--data', data]);
const node = best([process.execPath, join(repo, 'build-web/quorvane-headless.js'), '--headless', '--data', data]);
console.log(`built-in tour headless: native ${Math.round(native)} ms, node ${Math.round(node)} ms (${(node / native).toFixed(2)} x)`);
const wasm = statSync(join(repo, 'build-web/quorvane-headless.wasm')).size;
console.log(`node program's wasm: ${kb(wasm)}`);
