// When the page says a song frame is heard (web/page.js, quorvaneHeard),
// with a fake audio context standing for each engine's readings and the
// output latency the page read (or the worklet's measure where the engine
// gives none); it needs no browser and no web build.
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
// its output timestamp and output latency throw if read: the page reads the
// latency itself, once, and hands it over.
function context(currentTime, baseLatency) {
  const c = { currentTime, baseLatency };
  for (const name of ['getOutputTimestamp', 'outputLatency'])
    Object.defineProperty(c, name, { get() { throw new Error(`${name} read`); } });
  return c;
}

// Song frame 48000 went out at context frame 96000 (2.0 s); the page reads
// the report at page time 10000 ms.  The worklet measured its output's lead
// at 60 ms.
const report = { song: 48000, at: 96000, played: 60000, flowing: true, lead: 60 };
const now = 10000;

const cases = [
  { what: 'rendered 50 ms ago, heard 10 ms after rendering', c: context(2.05, 0.01), latency: 0.03, ms: 9990 },
  { what: 'rendered 100 ms ago, Chromium at 0.1 s latency', c: context(2.1, 0.1), latency: 0.3, ms: 10300 },
  { what: "WebKit's one quantum of latency, and no output latency: the worklet's lead",
    c: context(2.0, 128 / rate), latency: 0, ms: 10000 + 128000 / rate + 60 },
  { what: 'no output latency known (an engine without it)', c: context(2.0, 0), latency: undefined, ms: 10060 },
  { what: 'no base latency given, no lead measured', c: context(1.9, undefined), latency: 0, report: { ...report, lead: undefined }, ms: 10100 },
];

// The page hands the host the point of that line at `now` when the report's
// frame is heard later (the host would hold its position at that frame
// until then); never one before the song's first frame.
for (const c of cases) {
  test(`the heard time: ${c.what}`, () => {
    const r = c.report || report;
    const [song, ms] = heardFunction()(c.c, r, rate, reportFrames, now, c.latency);
    const line = c.ms + (song - r.song) * 1000 / rate;
    assert.ok(Math.abs(ms - line) < 1e-6, `frame ${song} at ${ms} ms is not on the line of frame ${r.song} at ${c.ms} ms`);
    assert.ok(Math.abs(ms - Math.min(c.ms, now)) < 1e-6, `given at ${ms} ms, not ${Math.min(c.ms, now)}`);
  });
}

test("the heard time: the song's first frame, heard later, is given as it is", () => {
  const [song, ms] = heardFunction()(context(2.0, 0), { ...report, song: 0, played: 4096 }, rate, reportFrames, now, 0.05);
  assert.equal(song, 0);
  assert.ok(Math.abs(ms - 10050) < 1e-6, `${ms}`);
  // 20 ms into the song, heard 50 ms later: frame 0 is heard 30 ms on.
  const [song2, ms2] = heardFunction()(context(2.0, 0), { ...report, song: 960, played: 4096 }, rate, reportFrames, now, 0.05);
  assert.equal(song2, 0);
  assert.ok(Math.abs(ms2 - 10030) < 1e-6, `${ms2}`);
});

test('the listener gets no further than what went out, and while the song flows, than the next report', () => {
  const heard = heardFunction();
  const c = context(2.0, 0);
  assert.equal(heard(c, report, rate, reportFrames, now, 0)[2], report.played + reportFrames);
  assert.equal(heard(c, { ...report, flowing: false }, rate, reportFrames, now, 0)[2], report.played);
});
