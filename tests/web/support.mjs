// What the page's tests share: the repository's paths, a scratch folder,
// the native program run headless, sites written by qvres, an indexed PNG
// read back as RGBA, Debian's Chromium driven by playwright-core (installed
// by scripts/web.sh into build-web/node), pages watched in it, the page's
// worklet in node, and the sound of a private audio server's sink.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import vm from 'node:vm';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const site = join(repo, 'build-web/site');
export const nativeProgram = join(repo, 'build/quorvane');
export const fixtureWriter = join(repo, 'build/qv_web_fixture');
export const qvres = join(repo, 'build/qvres');
export const gainTable = process.env.QV_GAIN_TABLE || join(repo, 'build/qv_web_gain_table');
export const pageRules = process.env.QV_PAGE_RULES || join(repo, 'build/qv_web_page_rules');

export function scratch() {
  return mkdtempSync(join(tmpdir(), 'qvweb.'));
}

export function removeScratch(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// The fixture show written into folder `dir`, made if need be; returns dir.
export function writeFixtureShow(dir) {
  mkdirSync(dir, { recursive: true });
  execFileSync(fixtureWriter, [dir]);
  return dir;
}

// `qvres site SHOW OUT [options]` (by default the build's own qvres, which
// takes the web build's program); its standard output.
export function writeSite(show, out, options = [], program = qvres) {
  return execFileSync(program, ['site', show, out, ...options], { encoding: 'utf8' });
}

// The native program, headless, in `cwd`: its status, output and capture.
export function runNative(cwd, args) {
  const r = spawnSync(nativeProgram, ['--headless', ...args], { cwd, encoding: 'utf8' });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// frames.tsv as records.
export function readFrames(captureDir) {
  const lines = readFileSync(join(captureDir, 'frames.tsv'), 'utf8').trim().split('\n').slice(1);
  return lines.map((line) => {
    const [frame, timeMs, mode, order, row] = line.split('\t');
    return { frame: Number(frame), timeMs: Number(timeMs), mode, order: Number(order), row: Number(row) };
  });
}

// An 8-bit indexed PNG (as captures are written) as RGBA bytes.
export function readIndexedPng(path) {
  const data = readFileSync(path);
  let at = 8;
  let width = 0, height = 0, palette = null;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error(`${path}: not 8-bit indexed`);
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const indices = new Uint8Array(width * height);
  const prior = new Uint8Array(width);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    const out = indices.subarray(y * width, (y + 1) * width);
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? out[x - 1] : 0, b = prior[x], c = x > 0 ? prior[x - 1] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = v & 0xff;
    }
    prior.set(out);
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < indices.length; ++i) {
    const p = indices[i] * 3;
    rgba.set([palette[p], palette[p + 1], palette[p + 2], 255], i * 4);
  }
  return { width, height, rgba };
}

// Debian's Chromium, headless, with a fresh profile of its own and none of
// its background connections (the machine has no network to give them).
export async function launchChromium(profileDir, options = {}) {
  const require = createRequire(join(repo, 'build-web/node/package.json'));
  const { chromium } = require('playwright-core');
  return chromium.launchPersistentContext(profileDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 960, height: 720 },
    ...options,
  });
}

// The canvas as the page shows it: its size and RGBA bytes.
export async function readCanvas(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.querySelector('#quorvane canvas');
    const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(text) };
  });
  return { width, height, rgba: new Uint8Array(Buffer.from(base64, 'base64')) };
}

// The point of the page over the centre of the show's pixel (x, y), in a
// width x height mode.
export async function pagePoint(page, x, y, width = 320, height = 200) {
  const r = await page.evaluate(() => {
    const b = document.querySelector('#quorvane canvas').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return { x: r.left + (x + 0.5) * r.width / width, y: r.top + (y + 0.5) * r.height / height };
}

// The page's worklet (web/quorvane-audio.js) in a scope like an
// AudioWorkletGlobalScope, whose wall clock (Date.now) and context frame
// move only when told: quantum(node, left, right) plays one quantum of 128
// frames, `ms` of wall time after the last one (its own length by
// default); settle(node) plays silent quanta in real time until the
// worklet's output keeps time (what it waits for before a song's first
// frame).  Its reports collect in `reports`.
export function loadWorklet(sampleRate) {
  const scope = {
    sampleRate,
    currentFrame: 0,
    wall: 1e6,
    AudioWorkletProcessor: class { constructor() { this.port = { postMessage: (m) => scope.reports.push(m) }; } },
    registerProcessor: (name, processor) => { scope.processor = processor; },
    reports: [],
  };
  scope.Date = { now: () => Math.floor(scope.wall) };
  vm.runInNewContext(readFileSync(join(repo, 'web/quorvane-audio.js'), 'utf8'), scope);
  scope.quantum = (node, left = new Float32Array(128), right = new Float32Array(128), ms = 128000 / sampleRate) => {
    scope.wall += ms;
    node.process([], [[left, right]]);
    scope.currentFrame += left.length;
    return [left, right];
  };
  scope.settle = (node) => {
    const playing = node.playing;
    node.playing = false;
    for (let i = 0; i < sampleRate / 128; ++i) scope.quantum(node);
    node.playing = playing;
    scope.reports.length = 0;
  };
  return scope;
}

// The 16-bit stereo frames of a WAV file (as the native program writes them).
export function readWav(path) {
  const d = readFileSync(path);
  for (let at = 12; at + 8 <= d.length;) {
    const id = d.toString('latin1', at, at + 4), size = d.readUInt32LE(at + 4);
    if (id === 'data') return new Int16Array(d.buffer.slice(d.byteOffset + at + 8, d.byteOffset + at + 8 + size));
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path}: no data`);
}

// Records what the audio server's sink `out` plays (scripts/private_session.sh
// --sound starts one; PULSE_SERVER names it), as 16-bit stereo at 48 kHz:
// `flowing` resolves once the recording runs, stop() gives the frames.
export function recordSink() {
  if (!process.env.PULSE_SERVER) throw new Error('no private audio server: run through scripts/web.sh --test ENGINE');
  const child = spawn('parec', ['-d', 'out.monitor', '--format=s16le', '--rate=48000', '--channels=2', '--raw',
    '--latency-msec=20'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const parts = [];
  let errors = '';
  let flowing;
  const started = new Promise((r) => { flowing = r; });
  child.stdout.on('data', (b) => { parts.push(b); flowing(); });
  child.stderr.on('data', (b) => { errors += b; });
  const ended = new Promise((r) => child.once('exit', r));
  return {
    flowing: Promise.race([started, ended.then(() => { throw new Error(`parec: ${errors}`); })]),
    async stop() {
      child.kill();
      await ended;
      const all = Buffer.concat(parts);
      return new Int16Array(all.buffer.slice(all.byteOffset, all.byteOffset + (all.length & ~3)));
    },
  };
}

// Follows a recording of the sink against the song, from the recording's
// first sound and for `frames` frames of the song: samples within
// `tolerance` are the same (and both start at their first sample beyond
// it: an output may ease its first few samples in), a run of silence where
// the song has sound is a
// gap (the output ran late or dry), and a place where the song goes on
// further ahead is a skip (music lost).  {heard, gaps: [[song frame,
// frames]], skips: [[song frame, frames]], differs: [[song frame, frames]]}
// (differs: stretches where both go on alike but the samples are not the
// same); heard is how far the song got.
export function followSong(recording, song, frames, tolerance = 0) {
  const recFrames = recording.length / 2, songFrames = Math.min(frames, song.length / 2);
  const same = (r, s) => Math.abs(recording[2 * r] - song[2 * s]) <= tolerance &&
    Math.abs(recording[2 * r + 1] - song[2 * s + 1]) <= tolerance;
  const silent = (r) => recording[2 * r] === 0 && recording[2 * r + 1] === 0;
  const loud = (a, i) => Math.abs(a[2 * i]) > tolerance || Math.abs(a[2 * i + 1]) > tolerance;
  let r = 0;
  while (r < recFrames && !loud(recording, r)) ++r;
  let s = 0;
  while (s < songFrames && !loud(song, s)) ++s;
  const gaps = [], skips = [], differs = [];
  while (r < recFrames && s < songFrames) {
    if (same(r, s)) { ++r; ++s; continue; }
    if (silent(r)) {
      let end = r;
      while (end < recFrames && silent(end)) ++end;
      if (end === recFrames) break;
      gaps.push([s, end - r]);
      r = end;
      continue;
    }
    // Where does what is heard now come in the song, within a few seconds?
    // An output may ease the sound back in after a gap of its own: what it
    // eased is passed over (up to 40 ms of it), as a gap.
    let found = -1, eased = 0;
    for (; eased < 1920 && found < 0 && r + eased + 64 < recFrames; eased += 8) {
      for (let k = s; k < Math.min(song.length / 2 - 64, s + 5 * 48000) && found < 0; ++k) {
        if (!same(r + eased, k)) continue;
        let j = 1;
        while (j < 64 && same(r + eased + j, k + j)) ++j;
        if (j === 64) found = k;
      }
    }
    if (found < 0) break;
    eased -= 8;
    // As many frames on both sides only differ (an output's own easing or
    // rounding); beyond that the recording had more (a gap) or the song
    // went on further (a skip).
    const both = Math.min(eased, found - s);
    if (both > 0) differs.push([s, both]);
    if (eased > both) gaps.push([s, eased - both]);
    if (found - s > both) skips.push([s, found - s - both]);
    r += eased;
    s = found;
  }
  return { heard: s, gaps, skips, differs };
}

// A new page that records its console errors, uncaught errors and the
// states its show goes through.
// Its warnings apart (the page's "no sound" is one), without Chromium's
// hint about the tests' own canvas readings.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const problems = [], warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
    else if (m.type() === 'warning' && !m.text().startsWith('Canvas2D:')) warnings.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(e.message));
  await page.addInitScript(() => {
    // Every audio context the page makes, for the tests that suspend one.
    window.audioContexts = [];
    if (window.AudioContext) {
      const Made = window.AudioContext;
      window.AudioContext = class extends Made {
        constructor(...args) {
          super(...args);
          window.audioContexts.push(this);
        }
      };
    }
    window.seenStates = [];
    new MutationObserver(() => {
      const s = document.getElementById('quorvane')?.dataset.state;
      if (s && window.seenStates[window.seenStates.length - 1] !== s) window.seenStates.push(s);
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  });
  await page.goto(url);
  return { page, problems, warnings };
}

export const status = (page) => page.evaluate(() => window.quorvane.status());
export const waitState = (page, state, timeout = 30000) =>
  page.waitForFunction((s) => window.quorvane && window.quorvane.status().state === s, state, { timeout });

export function sameRgba(a, b) {
  return a.length === b.length && Buffer.from(a).equals(Buffer.from(b));
}

// A dissolve takes at most this many retraces (256 mask colours, 3 a
// retrace).  The fixture's palettes give every index one colour, so its
// pictures look finished while a dissolve still runs; a click then finds no
// loop reading the mouse, on any host, as on the PC.
export const dissolveFrames = 86;

// Waits until the canvas shows exactly `expected` (320x200 RGBA) and any
// dissolve towards it is over.
export async function waitForPicture(page, expected, what, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await readCanvas(page);
    if (last.width === 320 && last.height === 200 && sameRgba(last.rgba, expected)) {
      const seen = (await status(page)).frame;
      await page.waitForFunction((f) => window.quorvane.status().frame > f, seen + dissolveFrames, { timeout });
      return;
    }
    await page.waitForTimeout(100);
  }
  let differing = 0;
  for (let i = 0; i < expected.length; i += 4) if (last.rgba[i] !== expected[i] || last.rgba[i + 1] !== expected[i + 1]) ++differing;
  assert.fail(`the canvas never showed ${what} (${last.width}x${last.height}, ${differing} pixels differ)`);
}

// The native program, headless, in scratch folder `work`, on show `data`
// with `input` as its script, up to `maxTime` s: its frames (frames.tsv)
// and the RGBA of one of them.  `name` names its files in `work`.
export function nativeCapture(work, name, data, input, maxTime) {
  const script = join(work, `${name}.txt`);
  writeFileSync(script, input);
  const capture = join(work, `${name}-capture`);
  const r = runNative(work, ['--data', data, '--script', script, '--capture', capture, '--max-time', String(maxTime)]);
  assert.equal(r.status, 3, r.stderr);
  return {
    frames: readFrames(capture),
    picture: (f) => readIndexedPng(join(capture, String(f.frame).padStart(6, '0') + '.png')).rgba,
  };
}

// The fixture show's menu as the native program shows it once it is up,
// with no input (at 11 s): its RGBA.
export function nativeMenu(work, fixture) {
  const c = nativeCapture(work, 'no-input', fixture, '', 11);
  return c.picture(c.frames[c.frames.length - 1]);
}

// The native program on the fixture show: the pointer to `entry`, a click
// at `openAtMs`, a right click at `closeAtMs`.  What it shows just before
// the right click and at the end is what a page must show then (RGBA).
export function nativeTextAndMenu(work, fixture, entry, openAtMs, closeAtMs) {
  const c = nativeCapture(work, 'input', fixture,
    `${openAtMs - 500} move ${entry.x} ${entry.y}\n${openAtMs} click left\n${closeAtMs} click right\n`, 17);
  return {
    viewerFrame: c.picture(c.frames.filter((f) => f.timeMs < closeAtMs).pop()),
    menuFrame: c.picture(c.frames[c.frames.length - 1]),
  };
}

// Starts the show on the start screen, waits for `menu` (nativeMenu) on the
// canvas, and for the song heard through WebAudio to move on under it.
export async function playsToTheMenu(page, menu) {
  await waitState(page, 'ready');
  await page.locator('#quorvane .qv-cover').click();
  await waitState(page, 'running');
  await waitForPicture(page, menu, "the fixture's menu", 30000);
  const s = await status(page);
  assert.equal(s.audio, 'webaudio');
  await page.waitForFunction((r) => {
    const now = window.quorvane.status();
    return now.order * 64 + now.row > r;
  }, s.order * 64 + s.row, { timeout: 5000 });
}
