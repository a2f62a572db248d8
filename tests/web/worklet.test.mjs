// The page's worklet (web/quorvane-audio.js) under outputs that keep time
// and outputs that do not, quantum by quantum, with a wall clock of the
// test's own: a song starts only once the output keeps time and the queue
// is full enough; an output that falls behind and catches up in a burst
// (WebKit's) gets silence, never song frames, while it is late, so that the
// song goes on where it stopped (a gap, never a skip); the queue running dry
// is an underrun, and the song does not move on.  It needs no browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadWorklet } from './support.mjs';

const sampleRate = 48000;
const quantum = 128;
const quantumMs = quantum * 1000 / sampleRate;
const reportFrames = 4096;

// A song whose frame f carries the value f % 32000 + 1 (left) so that what
// went out can be told frame by frame.
const period = 32000;
function songFrames(from, count) {
  const samples = new Int16Array(2 * count);
  for (let i = 0; i < count; ++i) samples[2 * i] = (from + i) % period + 1;
  return samples;
}

// A worklet with `queued` song frames handed over after its begin; plays
// the quanta `steps` gives (the wall time before each, ms) and returns the
// song frames each put out (0 for silence) and the reports.
function play({ startFrames = 0, queued, steps, settle = true }) {
  const scope = loadWorklet(sampleRate);
  const node = new scope.processor({ processorOptions: { reportFrames, startFrames } });
  if (settle) scope.settle(node);
  node.port.onmessage({ data: { type: 'begin', volume: 64 } });
  node.port.onmessage({ data: { type: 'data', samples: songFrames(0, queued) } });
  const out = [];
  for (const ms of steps) {
    const [left] = scope.quantum(node, new Float32Array(quantum), new Float32Array(quantum), ms);
    out.push(Array.from(left, (v) => Math.round(v * 32768)));
  }
  return { out, reports: scope.reports, node };
}

const inRealTime = (n) => Array(n).fill(quantumMs);

// The song frames heard, in order, with the silent frames left out (as
// frame % period), and the song's first `n` frames so.
const heard = (out) => out.flat().filter((v) => v !== 0).map((v) => v - 1);
const song = (n) => Array.from({ length: n }, (_, i) => i % period);

test('a song starts only once the output keeps time and the queue holds enough of it', () => {
  // A fresh output: nothing for the first quarter second and more.
  const fresh = play({ queued: 48000, steps: inRealTime(200), settle: false });
  const first = fresh.out.findIndex((q) => q.some((v) => v !== 0));
  assert.ok(first * quantumMs > 300 && first * quantumMs < 500, `the song started after ${first * quantumMs} ms`);
  assert.deepEqual(heard(fresh.out), song(heard(fresh.out).length));
  // A queue short of startFrames: nothing, however steady the output.
  const short = play({ startFrames: 20000, queued: 10000, steps: inRealTime(40) });
  assert.deepEqual(heard(short.out), []);
  assert.equal(short.node.underruns, 0);
  const enough = play({ startFrames: 20000, queued: 24000, steps: inRealTime(40) });
  assert.equal(heard(enough.out).length, 40 * quantum);
  assert.equal(heard(enough.out)[0], 0);
});

// An output that stalls `stallMs`, then renders the missed quanta at once.
function stallAndBurst(stallMs) {
  const burst = Math.round(stallMs / quantumMs);
  return [...inRealTime(100), quantumMs + stallMs, ...Array(burst).fill(0.05), ...inRealTime(200)];
}

for (const stallMs of [200, 1000]) {
  test(`an output that stalls ${stallMs} ms and catches up in a burst: the song waits, nothing is skipped`, () => {
    const steps = stallAndBurst(stallMs);
    const { out, node } = play({ queued: 48000 * 3, steps });
    // Nothing of the song goes out in a quantum more than 160 ms behind
    // the output's time (the wall time of each, against its context time)...
    let wall = 0, lowest = Infinity;
    steps.forEach((ms, i) => {
      wall += ms;
      const behind = wall - i * quantumMs - (lowest = Math.min(lowest, wall - i * quantumMs));
      if (behind > 160) assert.ok(out[i].every((v) => v === 0), `quantum ${i}, ${behind.toFixed(1)} ms behind, played`);
    });
    // ...and the song goes on from where it stopped, every frame in order.
    const h = heard(out);
    assert.deepEqual(h, song(h.length));
    assert.ok(h.length >= 290 * quantum, `${h.length} frames heard`);
    assert.ok(node.held > 0);
    assert.equal(node.underruns, 0);
  });
}

test('an output that falls behind for good (it plays late quanta late) gets the song again', () => {
  const steps = [...inRealTime(100), quantumMs + 500, ...inRealTime(300)];
  const { out } = play({ queued: 48000 * 3, steps });
  const h = heard(out);
  assert.deepEqual(h, song(h.length));
  // Held no longer than about a third of a second.
  assert.ok(h.length >= (400 - 1 - Math.ceil(350 / quantumMs)) * quantum, `${h.length} frames heard`);
});

test('a queue that runs dry is an underrun: silence, and the song goes on where it stopped', () => {
  const scope = loadWorklet(sampleRate);
  const node = new scope.processor({ processorOptions: { reportFrames, startFrames: 0 } });
  scope.settle(node);
  node.port.onmessage({ data: { type: 'begin', volume: 64 } });
  node.port.onmessage({ data: { type: 'data', samples: songFrames(0, 10 * quantum) } });
  const out = [];
  const step = () => out.push(Array.from(scope.quantum(node)[0], (v) => Math.round(v * 32768)));
  for (let i = 0; i < 15; ++i) step();
  assert.equal(node.underruns, 5);
  // The gap is reported at once: the listener gets no further than frame 1280.
  const gap = scope.reports.at(-1);
  assert.equal(gap.flowing, false);
  assert.equal(gap.played, 10 * quantum);
  node.port.onmessage({ data: { type: 'data', samples: songFrames(10 * quantum, 10 * quantum) } });
  for (let i = 0; i < 10; ++i) step();
  const h = heard(out);
  assert.deepEqual(h, song(20 * quantum));
  // And so is the song flowing again: from which frame, at which context frame.
  const back = scope.reports.find((r, i) => i > scope.reports.indexOf(gap) && r.flowing);
  assert.equal(back.song, 10 * quantum);
  assert.equal(back.at, 15 * quantum + sampleRate / 128 * 128);
});

test('an output whose timing wanders by tens of milliseconds (Firefox under load) never has its song held', () => {
  // Callbacks of 4 quanta, each callback up to 60 ms behind its time, in
  // a fixed pseudo-random order.
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const steps = [];
  let wall = 0, late = 0;
  for (let i = 0; i < 2000; ++i) {
    if (i % 4 === 0) late = random() * 60;
    const next = Math.max(wall, i * quantumMs + late);
    steps.push(next - wall);
    wall = next;
  }
  const { out, node } = play({ queued: 48000 * 6, steps });
  assert.equal(node.held, 0);
  const h = heard(out);
  assert.deepEqual(h, song(h.length));
  assert.equal(h.length, out.length * quantum);
});

test("the output's lead: how far ahead of the wall clock it rendered at its start", () => {
  // An output that fills a buffer of `burst` quanta at once, then renders
  // in real time (WebKit's fills 24, about 64 ms), and one that does not.
  for (const burst of [24, 0]) {
    const steps = [...Array(burst).fill(0.01), ...inRealTime(400)];
    const { reports } = play({ queued: 48000 * 3, steps, settle: false });
    const flowing = reports.filter((r) => r.song >= 0);
    assert.ok(flowing.length > 0, 'the song never started');
    // Within a quantum (the burst's last one is rendered a quantum ahead of
    // the next) and the wall clock's whole milliseconds.
    for (const r of flowing) assert.ok(Math.abs(r.lead - burst * quantumMs) <= quantumMs + 1, `burst ${burst}: lead ${r.lead} ms`);
  }
});
