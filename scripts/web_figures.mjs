// Figures of the show in a browser, each printed with its unit (scripts/web.sh
// --figures builds everything first):
//   - transfer: every file of the site, plain and gzip (level 9), and in all;
//   - page load to the start screen, start click to the first frame (the
//     page's own performance marks, median of 5 loads), in Debian's
//     Chromium, headless, from our own server on the loopback address;
//   - the tab's CPU in 10 s while the demo show's menu waits with the music
//     playing (Chromium's own figures per process, SystemInfo.getProcessInfo);
//   - audio underruns over the whole built-in tour (index.html?tour, real
//     time), counted in the worklet;
//   - the built-in tour headless: node's program against the native one
//     (best of 3 whole runs each).
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { serve } from './web_serve.mjs';
import { launchChromium, nativeProgram, removeScratch, repo, scratch, site } from '../tests/web/support.mjs';

const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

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

const work = scratch();
const server = await serve(site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(join(work, 'profile'));
try {
  // --- load and start ---------------------------------------------------------------
  const loads = [], starts = [];
  for (let i = 0; i < 5; ++i) {
    const page = await browser.newPage();
    await page.goto(base);
    await page.waitForFunction(() => window.quorvane && window.quorvane.status().state === 'ready');
    await page.locator('#quorvane .qv-cover').click();
    await page.waitForFunction(() => performance.getEntriesByName('quorvane-frame').length > 0);
    const at = await page.evaluate(() => Object.fromEntries(
      ['quorvane-ready', 'quorvane-start', 'quorvane-frame'].map((n) => [n, performance.getEntriesByName(n)[0].startTime])));
    loads.push(at['quorvane-ready']);
    starts.push(at['quorvane-frame'] - at['quorvane-start']);
    await page.close();
  }
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  console.log(`page load to the start screen: ${Math.round(median(loads))} ms (median of 5; ${loads.map(Math.round).join(', ')})`);
  console.log(`start click to the first frame: ${Math.round(median(starts))} ms (median of 5; ${starts.map(Math.round).join(', ')})`);

  // --- CPU while the menu waits ------------------------------------------------------
  const cdp = await browser.browser().newBrowserCDPSession();
  const processes = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo;
  {
    const page = await browser.newPage();
    await page.goto(base);
    await page.waitForFunction(() => window.quorvane && window.quorvane.status().state === 'ready');
    await page.locator('#quorvane .qv-cover').click();
    // The demo show's menu is up at 31.2 s of show time.
    await page.waitForFunction(() => window.quorvane.status().frame >= 70.086 * 34, null,
      { timeout: 90000, polling: 500 });
    const before = await processes();
    const frameBefore = (await page.evaluate(() => window.quorvane.status())).frame;
    const t0 = performance.now();
    await new Promise((r) => setTimeout(r, 10000));
    const after = await processes();
    const seconds = (performance.now() - t0) / 1000;
    const s = await page.evaluate(() => window.quorvane.status());
    let total = 0;
    const parts = [];
    for (const p of after) {
      const q = before.find((x) => x.id === p.id);
      if (!q) continue;
      const share = (p.cpuTime - q.cpuTime) / seconds * 100;
      total += share;
      if (share >= 0.05) parts.push(`${p.type} ${share.toFixed(2)} %`);
    }
    console.log(`tab CPU while the menu waits (10 s, ${s.frame - frameBefore} frames, audio ${s.audio}, ` +
      `${s.underruns} underruns): ${parts.join(', ')}; all of Chromium ${total.toFixed(2)} % of a core`);
    await page.close();
  }

  // --- the built-in tour in real time ----------------------------------------------
  {
    const page = await browser.newPage();
    await page.goto(base + '?tour');
    await page.waitForFunction(() => window.quorvane && window.quorvane.status().state === 'ready');
    await page.locator('#quorvane .qv-cover').click();
    const t0 = performance.now();
    const ended = await page.evaluate(() => window.quorvane.ended);
    const s = await page.evaluate(() => window.quorvane.status());
    console.log(`built-in tour in the page: status ${ended.status}, ${((performance.now() - t0) / 1000).toFixed(1)} s, ` +
      `${s.frame} frames, audio ${s.audio}, ${s.underruns} underruns counted in the worklet`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  removeScratch(work);
}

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
