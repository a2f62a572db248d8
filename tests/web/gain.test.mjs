// The page's worklet applies the master volume itself (the renderer plays at
// full volume while it plays): its gain must follow the renderer's law
// (platform/sound/gain_ramp.cpp) frame for frame.  The worklet runs here in
// node, quantum by quantum, against the native law's table
// (qv_web_gain_table); neither needs the web build.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

import { gainTable, loadWorklet } from './support.mjs';

const quantum = 128;
const sampleRate = 48000;
// Every frame the worklet plays carries this sample (0.5 of full scale).
const sample = 16384;

// The gain of every frame the worklet puts out, with `changes` sent between
// quanta, as the page sends them; and each volume it reports, with the
// frame it reports after.
function workletGains(start, frames, changes) {
  const scope = loadWorklet(sampleRate);
  const node = new scope.processor({ processorOptions: { reportFrames: 4096 } });
  scope.settle(node);
  node.port.onmessage({ data: { type: 'begin', volume: start } });
  node.port.onmessage({ data: { type: 'data', samples: new Int16Array(2 * frames).fill(sample) } });
  const gains = [];
  const reported = [];
  for (let at = 0; at < frames; at += quantum) {
    for (const [frame, volume] of changes)
      if (frame === at) node.port.onmessage({ data: { type: 'volume', volume } });
    const left = new Float32Array(quantum), right = new Float32Array(quantum);
    scope.quantum(node, left, right);
    if (scope.reports.length > reported.length) reported.push({ after: at + quantum, volume: scope.reports.at(-1).volume });
    for (let i = 0; i < quantum && at + i < frames; ++i) {
      assert.equal(right[i], left[i], `frame ${at + i}: the channels differ`);
      gains.push(left[i] / (sample / 32768));
    }
  }
  return { gains, reported };
}

function nativeGains(start, frames, changes) {
  const out = execFileSync(gainTable, [String(start), String(frames), ...changes.map(([f, v]) => `${f}:${v}`)],
    { encoding: 'utf8' });
  return out.trim().split('\n').map(Number);
}

// The closing's fade: one step a retrace (about 5 quanta at 70 Hz), 64 to 1.
const fade = Array.from({ length: 64 }, (_, i) => [(i + 1) * 5 * quantum, 64 - i]);

const cases = [
  { what: 'steps down, a change in the middle of a ramp, and back up', start: 64, frames: 4096,
    changes: [[0, 40], [256, 10], [1024, 63], [2048, 64]] },
  { what: 'a song that starts below full volume', start: 20, frames: 4096, changes: [[640, 64]] },
  { what: 'volumes outside 0..64 are clamped', start: 64, frames: 4096, changes: [[128, 99], [512, -5], [1280, 32]] },
  { what: 'the closing fade, a step every retrace', start: 64, frames: 66 * 5 * quantum, changes: fade },
];

for (const c of cases) {
  test(`the worklet's gain is the renderer's: ${c.what}`, () => {
    const native = nativeGains(c.start, c.frames, c.changes);
    const { gains, reported } = workletGains(c.start, c.frames, c.changes);
    assert.equal(native.length, c.frames);
    assert.equal(gains.length, c.frames);
    for (let i = 0; i < c.frames; ++i)
      assert.ok(Math.abs(gains[i] - native[i]) <= 1e-6, `frame ${i}: the worklet's gain ${gains[i]}, the renderer's ${native[i]}`);
    // What the page reads (status().volume) is the gain of the moment: at
    // the song's first quantum (it starts to flow), then every 4096 frames.
    assert.equal(reported.length, 1 + Math.floor((c.frames - quantum) / 4096));
    for (const r of reported)
      assert.ok(Math.abs(r.volume - 64 * gains[r.after - 1]) <= 1e-4, `reported ${r.volume} after frame ${r.after}`);
  });
}
