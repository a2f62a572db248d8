// When the page says a song frame is heard (web/page.js, quorvaneHeard),
// with a fake audio context standing for each engine's readings; it needs
// no browser and no web build.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

import { repo } from './support.mjs';

const rate = 48000;
const reportFrames = 4096;

function heardFunction() {
  const scope = {};
  vm.runInNewContext(readFileSync(join(repo, 'web/page.js'), 'utf8'), scope);
  return scope.quorvaneHeard;
}

// A context whose render head is at `currentTime` (s), with `baseLatency`,
// and the output timestamp the engine gives (or none).
const context = ({ currentTime, baseLatency = 0, timestamp }) => ({
  currentTime,
  baseLatency,
  ...(timestamp ? { getOutputTimestamp: () => timestamp } : {}),
});

// Song frame 48000 went out at context frame 96000 (2.0 s); the page reads
// the report at page time 10000 ms.
const report = { song: 48000, at: 96000, played: 60000, flowing: true };
const now = 10000;

const cases = [
  { what: 'a timestamp that has been (Chromium, Firefox): frame 2.0 s is heard 40 ms after context time 1.96 s was',
    c: context({ currentTime: 2.1, timestamp: { contextTime: 1.96, performanceTime: 9950 } }), ms: 9990 },
  { what: 'no output yet (Firefox at the start: a timestamp of zeros): the render head plus the base latency',
    c: context({ currentTime: 2.05, baseLatency: 0.01, timestamp: { contextTime: 0, performanceTime: 0 } }), ms: 9960 },
  { what: "a timestamp ahead of the page's clock (WebKit): not taken",
    c: context({ currentTime: 2.05, baseLatency: 0.0027, timestamp: { contextTime: 2.047, performanceTime: 12047 } }),
    ms: 9952.7 },
  { what: 'a timestamp more than a second old: not taken',
    c: context({ currentTime: 2.0, timestamp: { contextTime: 0.5, performanceTime: 8000 } }), ms: 10000 },
  { what: 'no getOutputTimestamp at all', c: context({ currentTime: 1.9, baseLatency: 0.02 }), ms: 10120 },
];

for (const c of cases) {
  test(`the heard time: ${c.what}`, () => {
    const [song, ms] = heardFunction()(c.c, report, rate, reportFrames, now);
    assert.equal(song, report.song);
    assert.ok(Math.abs(ms - c.ms) < 1e-6, `${ms} ms, not ${c.ms}`);
  });
}

test('the listener gets no further than what went out, and while the song flows, than the next report', () => {
  const heard = heardFunction();
  const c = context({ currentTime: 2.0 });
  assert.equal(heard(c, report, rate, reportFrames, now)[2], report.played + reportFrames);
  assert.equal(heard(c, { ...report, flowing: false }, rate, reportFrames, now)[2], report.played);
});

test('the output latency is never read (reading it can freeze Firefox)', () => {
  const c = context({ currentTime: 2.0, timestamp: { contextTime: 0, performanceTime: 0 } });
  Object.defineProperty(c, 'outputLatency', { get() { throw new Error('outputLatency read'); } });
  assert.doesNotThrow(() => heardFunction()(c, report, rate, reportFrames, now));
});
