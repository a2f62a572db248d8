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

// A context whose render head is at `currentTime` (s), with `baseLatency`;
// its output timestamp and output latency throw if read.
function context(currentTime, baseLatency) {
  const c = { currentTime, baseLatency };
  for (const name of ['getOutputTimestamp', 'outputLatency'])
    Object.defineProperty(c, name, { get() { throw new Error(`${name} read`); } });
  return c;
}

// Song frame 48000 went out at context frame 96000 (2.0 s); the page reads
// the report at page time 10000 ms.
const report = { song: 48000, at: 96000, played: 60000, flowing: true };
const now = 10000;

const cases = [
  { what: 'rendered 50 ms ago, heard 10 ms after rendering', c: context(2.05, 0.01), ms: 9960 },
  { what: 'rendered 100 ms ago, Chromium at 0.1 s latency', c: context(2.1, 0.1), ms: 10000 },
  { what: "WebKit's one quantum of latency", c: context(2.0, 128 / rate), ms: 10000 + 128000 / rate },
  { what: 'no base latency given', c: context(1.9, undefined), ms: 10100 },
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
  const c = context(2.0, 0);
  assert.equal(heard(c, report, rate, reportFrames, now)[2], report.played + reportFrames);
  assert.equal(heard(c, { ...report, flowing: false }, rate, reportFrames, now)[2], report.played);
});
