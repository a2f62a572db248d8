// The page in one browser engine (QV_WEB_ENGINE: chromium, firefox or webkit;
// tests/web/browsers.mjs drives each), headed on a private display with a
// private audio server whose sink is recorded, so that the sound really
// plays: scripts/web.sh --test ENGINE runs this file inside
// scripts/private_session.sh.  The same checks in every engine:
//   - the demo page loads with no error, nothing sounds before the start
//     click, the click starts the show with audio "webaudio", the music
//     position moves on, and the sink plays the song from its first frame:
//     its first half second, sample for sample, nothing skipped (in Firefox
//     and WebKit; Chromium's output mixes and may resample: there the sink
//     is only heard);
//   - the fixture show's menu, after its fade, is the native capture of that
//     moment; a click at the mapped point opens the first entry's text and a
//     right click returns;
//   - a resized page keeps the picture 4:3 and centred;
//   - the song position the page publishes is the one the sink plays
//     (tests/web/heard_probe.mjs), within what the engine lets the page know;
//   - the page never asks for the context's output timestamp and reads its
//     output latency once at most, while the context runs;
//   - in Firefox, the page starts 20 times in a row and never freezes.
// Errors are caught in the page itself (an early script of the test's site
// collects uncaught errors and console errors and warnings): WebKit's driver
// passes no console messages on.  Where the driver does, they count too.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../../scripts/web_serve.mjs';
import { engineNames, engines, openBrowser } from './browsers.mjs';
import { errorFigures, heardErrors, heardWatcher, readWatcher, recordClicks, writeClickSong } from './heard_probe.mjs';
import {
  followSong, nativeTextAndMenu, readWav, recordSink, removeScratch, runNative, scratch, site,
  writeFixtureShow,
} from './support.mjs';

const engine = process.env.QV_WEB_ENGINE;
if (!engines.includes(engine)) throw new Error(`QV_WEB_ENGINE must be one of ${engines.join(', ')}`);
const name = engineNames[engine];

let work, server, base, song;
let menuFrame, viewerFrame;
const entry = { x: 160, y: 40 };
const openAtMs = 11500;
const closeAtMs = 14000;
const sampleRate = 48000;
// Firefox's and WebKit's output give the song's samples back exactly, and
// are followed sample for sample; Chromium's mixes in floating point, eases
// its first samples in and may resample, so there the sink is only heard.
const exact = engine !== 'chromium';

// Collects, before the page's own scripts run, what would reach a console,
// and the page's calls into the audio context that can freeze Firefox.
const catcher = `<script>
window.qvProblems = [];
window.qvAudioReads = [];
(function () {
  const p = window.AudioContext && AudioContext.prototype;
  const latency = p && Object.getOwnPropertyDescriptor(p, 'outputLatency');
  if (latency && latency.get)
    Object.defineProperty(p, 'outputLatency', { ...latency, get() { qvAudioReads.push('outputLatency ' + this.state); return latency.get.call(this); } });
  const stamp = p && p.getOutputTimestamp;
  if (stamp) p.getOutputTimestamp = function () { qvAudioReads.push('getOutputTimestamp ' + this.state); return stamp.call(this); };
})();
addEventListener('error', (e) => qvProblems.push('error: ' + e.message));
addEventListener('unhandledrejection', (e) => qvProblems.push('unhandled: ' + ((e.reason && e.reason.message) || e.reason)));
for (const k of ['error', 'warn']) {
  const f = console[k];
  console[k] = function (...a) { qvProblems.push(k + ': ' + a.join(' ')); return f.apply(this, a); };
}
</script>`;

// The site with `show`'s files, or its song `song` instead, and `head`
// (scripts) at the head of its page.
function makeSite(dir, show, { song = join(show, 'module.qvr'), head = '' } = {}) {
  mkdirSync(dir, { recursive: true });
  for (const f of readdirSync(site))
    if (f !== 'quorvane.res' && f !== 'module.qvr') copyFileSync(join(site, f), join(dir, f));
  copyFileSync(join(show, 'quorvane.res'), join(dir, 'quorvane.res'));
  copyFileSync(song, join(dir, 'module.qvr'));
  const index = readFileSync(join(site, 'index.html'), 'utf8');
  assert.ok(index.includes('<head>'));
  writeFileSync(join(dir, 'index.html'), index.replace('<head>', '<head>\n' + catcher + head));
}

before(async () => {
  work = scratch();
  const fixture = writeFixtureShow(join(work, 'fixture'));
  makeSite(join(work, 'sites', 'demo'), site);
  makeSite(join(work, 'sites', 'fixture'), fixture);
  const clicks = join(work, 'clicks.s3m');
  writeClickSong(clicks);
  makeSite(join(work, 'sites', 'clicks'), site, { song: clicks, head: heardWatcher });

  // The demo's song as the native program renders it.
  const wav = join(work, 'song.wav');
  const r = runNative(work, ['--data', site, '--audio-out', wav, '--max-time', '2']);
  assert.equal(r.status, 3, r.stderr);
  song = readWav(wav);

  // The fixture's first text and menu, as the native program shows them.
  ({ viewerFrame, menuFrame } = nativeTextAndMenu(work, fixture, entry, openAtMs, closeAtMs));

  server = await serve(join(work, 'sites'), 0);
  base = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  if (server) server.close();
  if (work) removeScratch(work);
});

let opened = 0;
async function open(path) {
  const w = await openBrowser(engine, { profile: join(work, `profile-${++opened}`) });
  await w.goto(base + path);
  await w.waitFor(() => window.quorvane && window.quorvane.status().state === 'ready', null,
    { timeout: 60000, what: 'the start screen' });
  return w;
}

const status = (w) => w.evaluate(() => window.quorvane.status());
const problems = async (w) => [...await w.evaluate(() => window.qvProblems), ...w.consoleErrors];
// The page's calls into its audio context: the output latency read once at
// most, while the context runs, and in Firefox never (it froze there even
// on a single read); the output timestamp never.
const latencyReads = engine === 'firefox' ? 0 : 1;
async function audioReads(w) {
  const reads = await w.evaluate(() => window.qvAudioReads);
  assert.ok(reads.length <= 1 && reads.every((r) => r === 'outputLatency running'), JSON.stringify(reads));
  return reads;
}

// The page's point over the centre of the show's pixel (x, y).
async function pagePoint(w, x, y, width = 320, height = 200) {
  const b = await w.evaluate(() => {
    const r = document.querySelector('#quorvane canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return { x: b.left + (x + 0.5) * b.width / width, y: b.top + (y + 0.5) * b.height / height };
}

async function clickCover(w) {
  const c = await w.evaluate(() => {
    const r = document.querySelector('#quorvane .qv-cover').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await w.click(c.x, c.y);
}

async function canvasBytes(w) {
  return w.evaluate(() => {
    const c = document.querySelector('#quorvane canvas');
    const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, base64: btoa(text) };
  });
}

// A dissolve takes at most this many retraces; a click during one finds no
// loop reading the mouse, on any host.
const dissolveFrames = 86;

async function waitForPicture(w, expected, what) {
  const end = Date.now() + 20000;
  let last, differing = -1;
  while (Date.now() < end) {
    last = await canvasBytes(w);
    const rgba = Buffer.from(last.base64, 'base64');
    if (last.width === 320 && last.height === 200 && rgba.equals(Buffer.from(expected))) {
      const seen = (await status(w)).frame;
      await w.waitFor((f) => window.quorvane.status().frame > f, seen + dissolveFrames, { what: 'the dissolve to end' });
      return;
    }
    differing = 0;
    for (let i = 0; i < Math.min(rgba.length, expected.length); i += 4) if (rgba[i] !== expected[i]) ++differing;
    await new Promise((r) => setTimeout(r, 150));
  }
  const s = await status(w);
  assert.fail(`${name}: the canvas never showed ${what} (${last.width}x${last.height}, ${differing} pixels differ; ` +
    `the page: ${JSON.stringify(s)}; ${JSON.stringify(await problems(w))})`);
}

test(`${name}: the demo page starts on a click and the sink plays its song from the first frame`, { timeout: 120000 }, async (t) => {
  const w = await open('/demo/');
  try {
    const recording = recordSink();
    await recording.flowing;
    // Nothing sounds before the start click.
    await new Promise((r) => setTimeout(r, 700));
    const before = await recording.stop();
    assert.ok(before.length >= 2 * sampleRate * 0.3, `only ${before.length / 2} frames recorded`);
    assert.ok(before.every((v) => v === 0), 'the page sounded before the start click');

    const heard = recordSink();
    await heard.flowing;
    await clickCover(w);
    await w.waitFor(() => window.quorvane.status().frame > 0, null, { what: 'the first frame' });
    const first = await status(w);
    assert.equal(first.state, 'running');
    assert.equal(first.audio, 'webaudio');
    // The heard position moves on: the song's first rows go by.
    await w.waitFor(() => { const s = window.quorvane.status(); return s.order > 0 || s.row > 8; }, null,
      { timeout: 20000, what: 'the music to move on' });
    const later = await status(w);
    assert.equal(later.audio, 'webaudio');
    assert.ok(later.frame > first.frame);
    const frames = await heard.stop();
    const loud = frames.filter((v) => Math.abs(v) > 64).length / 2;
    assert.ok(loud > sampleRate / 2, `the sink played ${loud} frames of sound`);
    const followed = followSong(frames, song, sampleRate / 2, exact ? 0 : 16);
    t.diagnostic(`${name}: the song's first ${(followed.heard / sampleRate).toFixed(2)} s heard sample for sample; ` +
      `gaps ${JSON.stringify(followed.gaps)}; underruns ${later.underruns}, quanta held ${later.held}`);
    if (exact) {
      assert.deepEqual(followed.skips, [], 'music skipped');
      assert.equal(followed.heard, sampleRate / 2, "the sink did not play the song's first half second");
    }
    assert.deepEqual(await problems(w), []);
    assert.equal((await audioReads(w)).length, latencyReads, 'the output latency was read as it should not be, or not read');
  } finally {
    await w.close();
  }
});

test(`${name}: the menu is the native one, a click opens the first entry and a right click returns`, { timeout: 120000 }, async (t) => {
  const w = await open('/fixture/');
  try {
    await clickCover(w);
    await w.waitFor(() => window.quorvane.status().frame >= 70.086 * 10.6, null, { timeout: 60000, what: 'the menu' });
    // The pointer over the first entry: the menu, once it reads the mouse,
    // shows it highlighted under the pointer, as the native one does.
    const p = await pagePoint(w, entry.x, entry.y);
    await w.move(p.x, p.y);
    await waitForPicture(w, menuFrame, 'the menu after its fade, the pointer over its first entry');
    await w.click(p.x, p.y);
    await waitForPicture(w, viewerFrame, "the first entry's text");
    t.diagnostic(`${name}: a click opened the first entry`);
    await w.click(p.x, p.y, 'right');
    await waitForPicture(w, menuFrame, 'the menu after a right click');
    assert.deepEqual(await problems(w), []);
  } finally {
    await w.close();
  }
});

// How far the page's heard position may be from the sink's, median of the
// clicks (ms): the worklet's measure of the output's latency stands in for
// the one the engine reports in Firefox (which is not read) and in WebKit
// (which reports none), and falls some 30 and 10 ms short, and Chromium's
// output takes the worklet's sound in blocks of 0.1 s, its reported latency
// moving by as much.  Without the output's latency the page was 36, 73 and
// 360 ms early.
const heardBoundMs = { chromium: 150, firefox: 50, webkit: 30 };

test(`${name}: the song position the page publishes is the one the sink plays`, { timeout: 120000 }, async (t) => {
  const w = await open('/clicks/');
  try {
    const recording = recordClicks(12);
    await recording.started;
    // The server's timing for the recording settles over its first second.
    await new Promise((r) => setTimeout(r, 1500));
    await clickCover(w);
    const heard = await recording.done;
    const page = await w.evaluate(readWatcher);
    const s = await status(w);
    const { mapping, published } = heardErrors(heard, page);
    const m = errorFigures(mapping), p = errorFigures(published);
    t.diagnostic(`${name}: the heard mapping: ${m.text}; the published row: ${p.text}; ` +
      `the song's first sound at frame ${page.firstSound}; underruns ${s.underruns}, quanta held ${s.held}; load average ${loadavg().map((x) => x.toFixed(2)).join(', ')}`);
    assert.ok(heard.onsets.length >= 30, `${heard.onsets.length} clicks heard`);
    assert.ok(page.firstSound >= 0, 'the page handed the worklet no sound');
    assert.ok(mapping.length >= heard.onsets.length - 2, `${mapping.length} clicks mapped`);
    assert.ok(m.median < heardBoundMs[engine], `the heard position is off by ${m.median.toFixed(1)} ms (median)`);
    await audioReads(w);
    assert.deepEqual(await problems(w), []);
  } finally {
    await w.close();
  }
});

test(`${name}: a resized page keeps the picture at 4:3, centred`, { timeout: 60000 }, async () => {
  const w = await open('/demo/');
  try {
    for (const [width, height] of [[500, 700], [1100, 500], [641, 481]]) {
      await w.resize(width, height);
      const b = await w.waitFor(([width, height]) => {
        const root = document.getElementById('quorvane');
        const c = document.querySelector('#quorvane canvas').getBoundingClientRect();
        const [rw, rh] = [root.clientWidth, root.clientHeight];
        // The page's area has the new size (give or take a browser's own bars).
        if (Math.abs(rw - width) > 60 || Math.abs(rh - height) > 60) return null;
        if (Math.abs(c.width - Math.min(rw, rh * 4 / 3)) > 1.5) return null;
        return { rw, rh, left: c.left, top: c.top, width: c.width, height: c.height };
      }, [width, height], { timeout: 10000, what: `the picture to fit ${width}x${height}` });
      assert.ok(Math.abs(b.width * 3 - b.height * 4) <= 4, `${b.width}x${b.height} is not 4:3`);
      assert.ok(Math.abs(b.left - (b.rw - b.width - b.left)) <= 1, 'not centred across');
      assert.ok(Math.abs(b.top - (b.rh - b.height - b.top)) <= 1, 'not centred down');
    }
  } finally {
    await w.close();
  }
});

if (engine === 'firefox') {
  // Firefox froze now and then about a second after the sound started,
  // its audio threads waiting on each other, when the page read the
  // context's output latency or timestamp, even once: most often while a
  // recorder joined the sink.  The page reads neither in Firefox.  Each start here is a fresh browser, and a recorder joins a
  // second in.
  test('Firefox: the page starts 20 times in a row and never freezes', { timeout: 600000 }, async (t) => {
    for (let i = 1; i <= 20; ++i) {
      const w = await open('/demo/');
      let recording = null;
      try {
        await clickCover(w);
        const joins = new Promise((r) => setTimeout(r, 1000)).then(() => { recording = recordSink(); });
        await w.waitFor(() => window.quorvane.status().frame > 0, null, { what: 'the first frame' });
        await joins;
        // Two seconds on, the show still runs and the page still answers.
        const seen = (await status(w)).frame;
        await new Promise((r) => setTimeout(r, 2000));
        const s = await Promise.race([status(w), new Promise((r) => setTimeout(() => r(null), 5000))]);
        assert.ok(s, `start ${i}: the page froze (no answer in 5 s)`);
        assert.ok(s.frame > seen + 70, `start ${i}: the show stood still at frame ${s.frame}`);
        assert.equal(s.audio, 'webaudio', `start ${i}`);
        assert.equal((await audioReads(w)).length, 0, `start ${i}: the output latency was read`);
      } finally {
        if (recording) await recording.stop();
        await Promise.race([w.close(), new Promise((r) => setTimeout(r, 10000))]);
      }
    }
    t.diagnostic('20 starts, none froze');
  });
}
