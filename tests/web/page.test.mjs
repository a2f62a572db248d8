// The page in a real Chromium (Debian's, headless), driven by playwright-core
// with real mouse, touch and keyboard input, against a static server of our
// own on a free port.  The demo show checks loading and the music; the
// fixture show (its menu is up after about 10 s) checks the interaction,
// frame by frame against the native program's capture of the same moment.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../../scripts/web_serve.mjs';
import {
  launchChromium, nativeTextAndMenu, openPage, pagePoint, readFrames, removeScratch, runNative,
  scratch, site, status, waitForPicture, waitState, writeFixtureShow,
} from './support.mjs';

let work, server, browser, base;

// The fixture show's menu, its first entry and when the native run acts:
// the pointer rests on (160, 40), in the first entry's band of rows.
const entry = { x: 160, y: 40 };
const openAtMs = 11500;
const closeAtMs = 14000;
let viewerFrame, menuFrame; // RGBA of the native capture at those moments

// A site folder: the built page and program, with the show's files from
// `show` (those it has).
function makeSite(name, show) {
  const dir = join(work, 'sites', name);
  mkdirSync(dir, { recursive: true });
  for (const f of readdirSync(site))
    if (f !== 'quorvane.res' && f !== 'module.qvr') copyFileSync(join(site, f), join(dir, f));
  for (const f of readdirSync(show)) copyFileSync(join(show, f), join(dir, f));
}

before(async () => {
  work = scratch();
  const fixture = writeFixtureShow(join(work, 'fixture'));
  const demo = join(work, 'demo');
  mkdirSync(demo);
  for (const f of ['quorvane.res', 'module.qvr']) copyFileSync(join(site, f), join(demo, f));
  const missing = join(work, 'missing');
  mkdirSync(missing);
  copyFileSync(join(fixture, 'module.qvr'), join(missing, 'module.qvr'));
  const junk = join(work, 'junk');
  mkdirSync(junk);
  copyFileSync(join(fixture, 'quorvane.res'), join(junk, 'quorvane.res'));
  writeFileSync(join(junk, 'module.qvr'), 'not a module at all, not even close to one\n'.repeat(40));
  makeSite('demo', demo);
  makeSite('fixture', fixture);
  makeSite('missing', missing);
  makeSite('junk', junk);

  // The fixture's first text and menu, as the native program shows them.
  ({ viewerFrame, menuFrame } = nativeTextAndMenu(work, fixture, entry, openAtMs, closeAtMs));

  server = await serve(join(work, 'sites'), 0);
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium(join(work, 'profile'), { hasTouch: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) removeScratch(work);
});

const open = (path) => openPage(browser, base + path);

test('the demo page loads without a console error, starts on a click and plays its music', { timeout: 60000 }, async (t) => {
  const { page, problems, warnings } = await open('/demo/');
  await waitState(page, 'ready');
  const cover = page.locator('#quorvane .qv-cover');
  assert.match(await cover.innerText(), /Click to start/);
  assert.match(await cover.innerText(), /\d+(\.\d)? (MB|kB)/);

  await cover.click();
  await page.waitForFunction(() => window.quorvane.status().frame > 0, null, { timeout: 10000 });
  // Figures, from the page's own marks (not asserted: the machine is shared).
  const at = await page.evaluate(() => Object.fromEntries(
    ['quorvane-ready', 'quorvane-start', 'quorvane-frame'].map((n) => [n, performance.getEntriesByName(n)[0]?.startTime])));
  t.diagnostic(`page load to the start screen: ${Math.round(at['quorvane-ready'])} ms`);
  t.diagnostic(`start click to the first frame: ${Math.round(at['quorvane-frame'] - at['quorvane-start'])} ms`);
  const first = await status(page);
  assert.equal(first.state, 'running');
  assert.equal(first.mode, '13h');
  assert.equal(first.audio, 'webaudio');

  // The heard position moves on: order and row later than at the start.
  await page.waitForFunction(() => {
    const s = window.quorvane.status();
    return s.order > 0 || s.row > 8;
  }, null, { timeout: 15000 });
  // And the music still plays through the worklet once the page's audio
  // watchdog (2 s) would have given up on a context that does not run: the
  // silent fallback moves order and row too, and says "silent".
  await page.waitForFunction((f) => window.quorvane.status().frame > f, first.frame + 70.086 * 3, { timeout: 15000 });
  const later = await status(page);
  assert.ok(later.frame > first.frame);
  assert.equal(later.audio, 'webaudio');
  // The worklet has reported (no report: no volume).
  assert.equal(later.volume, 64);
  assert.deepEqual(await page.evaluate(() => window.seenStates), ['loading', 'ready', 'running']);
  assert.deepEqual(problems, []);
  // Nor a warning: the page's "no sound" is one.
  assert.deepEqual(warnings, []);
  await page.close();
});

test('the menu answers a real mouse and touch as the native program does, and the show ends', { timeout: 120000 }, async (t) => {
  const { page, problems } = await open('/fixture/');
  await waitState(page, 'ready');
  // The browser has a touch screen: the page says what a tap and a held
  // press do.
  assert.match(await page.locator('#quorvane .qv-cover').innerText(), /press and hold/);
  await page.locator('#quorvane .qv-cover').click();
  await waitState(page, 'running');
  // The menu reads the mouse once its fade has ended, near 10.1 s of the
  // song heard (its music point, which comes later in frames as the
  // output latency grows); the pointer moves and clicks when the native
  // program was given its click.
  await page.waitForFunction((f) => window.quorvane.status().frame >= f, 70.086 * openAtMs / 1000, { timeout: 40000 });
  const p = await pagePoint(page, entry.x, entry.y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.click(p.x, p.y);
  await waitForPicture(page, viewerFrame, "the first entry's text");
  t.diagnostic('a click opened the first entry');

  await page.mouse.click(p.x, p.y, { button: 'right' });
  await waitForPicture(page, menuFrame, 'the menu after a right click');
  t.diagnostic('a right click closed it');

  // A tap opens the entry again; a long press closes it.
  await page.touchscreen.tap(p.x, p.y);
  await waitForPicture(page, viewerFrame, "the first entry's text after a tap");
  t.diagnostic('a tap opened it');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y }] });
  // Held: the right click comes while the finger is still down (the text
  // starts to go), whatever the time the page's timer takes.
  await page.waitForFunction(async (frame) => {
    const c = document.querySelector('#quorvane canvas');
    const now = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return now.some((v, i) => v !== frame[i]);
  }, Array.from(viewerFrame), { timeout: 10000, polling: 50 });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await waitForPicture(page, menuFrame, 'the menu after a long press');
  t.diagnostic('a long press closed it');

  // A right click in the menu ends the show: its closing line and "Play again".
  // The closing fade takes the music down with the picture, 64 to 1, and
  // the worklet applies it: its gain ends at 1/64 once the fade is over.
  // Until then the worklet reports full volume.
  await page.waitForFunction(() => window.quorvane.status().volume === 64, null, { timeout: 5000 });
  await page.mouse.click(p.x, p.y, { button: 'right' });
  const ended = await page.evaluate(() => window.quorvane.ended);
  assert.equal(ended.status, 0);
  await page.waitForFunction(() => Math.abs(window.quorvane.status().volume - 1) < 1e-3, null, { timeout: 5000 });
  t.diagnostic('the closing fade took the worklet\'s volume to 1');
  assert.match(ended.text, /Quorvane Skelwyn Tour '97 continues \.\.\./);
  const s = await status(page);
  assert.equal(s.state, 'ended');
  assert.equal(s.mode, 'text');
  assert.equal(s.audio, 'webaudio', 'the run\'s sound as it played, not the closed sound kit');
  const again = page.locator('#quorvane button', { hasText: 'Play again' });
  assert.ok(await again.isVisible());
  assert.match(await page.locator('#quorvane .qv-cover').innerText(), /continues/);
  await again.click();
  await waitState(page, 'running');
  await page.waitForFunction(() => window.quorvane.status().frame > 0, null, { timeout: 10000 });
  // The song starts again at full volume, at once.
  await page.waitForFunction(() => window.quorvane.status().volume === 64, null, { timeout: 5000 });
  assert.deepEqual(problems, []);
  await page.close();
});

// A browser without WebAudio, and one whose audio context cannot be made:
// the music goes on silently, in time, as the silent device plays it.
for (const [what, breakAudio] of [
  ['no WebAudio', () => { delete window.AudioWorkletNode; }],
  ['an audio context that fails', () => { window.AudioContext = function () { throw new Error('no device'); }; }],
]) {
  test(`with ${what} the music goes on silently`, { timeout: 60000 }, async () => {
    const page = await browser.newPage();
    await page.addInitScript(breakAudio);
    await page.goto(base + '/demo/');
    await waitState(page, 'ready');
    await page.locator('#quorvane .qv-cover').click();
    await page.waitForFunction(() => {
      const s = window.quorvane.status();
      return s.audio === 'silent' && (s.order > 0 || s.row > 8);
    }, null, { timeout: 20000 });
    assert.equal((await status(page)).state, 'running');
    await page.close();
  });
}

test('a resized page keeps the picture at 4:3, centred', { timeout: 60000 }, async () => {
  const { page } = await open('/demo/');
  await waitState(page, 'ready');
  for (const [w, h] of [[500, 800], [1200, 500], [641, 481]]) {
    await page.setViewportSize({ width: w, height: h });
    await page.waitForFunction(([w, h]) => {
      const b = document.querySelector('#quorvane canvas').getBoundingClientRect();
      return Math.abs(b.width - Math.min(w, h * 4 / 3)) < 1.5 && Math.abs(b.height - Math.min(h, w * 3 / 4)) < 1.5;
    }, [w, h], { timeout: 5000 });
    const b = await page.evaluate(() => document.querySelector('#quorvane canvas').getBoundingClientRect().toJSON());
    assert.ok(Math.abs(b.width * 3 - b.height * 4) <= 4, `${b.width}x${b.height} is not 4:3`);
    assert.ok(Math.abs(b.left - (w - b.width - b.left)) <= 1, 'not centred across');
    assert.ok(Math.abs(b.top - (h - b.height - b.top)) <= 1, 'not centred down');
  }
  await page.close();
});

// A show the program refuses: its own words on the page, and once in the
// console, as the native program writes them on a terminal.
for (const [name, what] of [['missing', 'a missing quorvane.res'], ['junk', 'a module that is no S3M']]) {
  test(`${what} shows the program's own message, once in the console`, { timeout: 60000 }, async () => {
    const native = runNative(work, ['--data', join(work, name)]);
    assert.notEqual(native.status, 0);
    const words = (native.stdout + native.stderr).trim().split('\n').pop();

    const { page, problems } = await open(`/${name}/`);
    const ended = await page.evaluate(() => window.quorvane.ended);
    assert.equal(ended.status, native.status);
    assert.ok(ended.text.includes(words), ended.text);
    const screen = page.locator('#quorvane .qv-text');
    assert.ok(await screen.isVisible());
    assert.ok((await screen.innerText()).includes(words));
    // The browser's own line for a missing file aside, the message once.
    assert.equal(problems.filter((p) => p.includes(words)).length, 1, problems.join('\n'));
    await page.close();
  });
}

// The pointer is mapped through the picture's 4:3 fit, bars and all: in a
// page much wider than 4:3 (bars left and right) and one much taller (bars
// above and below), a click on the first entry's band opens it.
for (const [w, h] of [[1200, 450], [500, 900]]) {
  test(`in a ${w}x${h} page, a click at the mapped point opens the first entry`, { timeout: 90000 }, async () => {
    const { page, problems } = await open('/fixture/');
    await page.setViewportSize({ width: w, height: h });
    await waitState(page, 'ready');
    await page.locator('#quorvane .qv-cover').click();
    await page.waitForFunction((f) => window.quorvane.status().frame >= f, 70.086 * openAtMs / 1000, { timeout: 40000 });
    const b = await page.evaluate(() => document.querySelector('#quorvane canvas').getBoundingClientRect().toJSON());
    // Bars where the page is not 4:3.
    assert.ok(w > h * 4 / 3 ? b.left > 50 : b.top > 50, JSON.stringify(b));
    const p = await pagePoint(page, entry.x, entry.y);
    await page.mouse.move(p.x, p.y);
    await page.mouse.click(p.x, p.y);
    await waitForPicture(page, viewerFrame, "the first entry's text");
    assert.deepEqual(problems, []);
    await page.close();
  });
}

// index.html?tour runs the built-in tour instead of taking input: through
// every entry and page of the fixture show to its end, in real time, as the
// native program's tour does in virtual time.
test('?tour runs the built-in tour to the end, as the native program does', { timeout: 120000 }, async () => {
  const native = runNative(work, ['--data', join(work, 'fixture'), '--capture', join(work, 'tour-capture')]);
  assert.equal(native.status, 0, native.stderr);
  const nativeFrames = readFrames(join(work, 'tour-capture'));
  const last = nativeFrames[nativeFrames.length - 1];
  const { page, problems } = await open('/fixture/?tour');
  await waitState(page, 'ready');
  await page.locator('#quorvane .qv-cover').click();
  // The tour brings its own input: the person's is not taken.
  await page.mouse.click(10, 10, { button: 'right' });
  const ended = await page.evaluate(() => window.quorvane.ended);
  assert.equal(ended.status, 0);
  assert.match(ended.text, /Quorvane Skelwyn Tour '97 continues \.\.\./);
  const s = await status(page);
  // Real time follows the show's time: the page ends after the native
  // tour's last picture, within a few seconds of it.
  assert.ok(s.frame >= last.frame - 70 && s.frame <= last.frame + 5 * 70,
    `the page ended at frame ${s.frame}, the native tour's last picture is frame ${last.frame}`);
  assert.deepEqual(problems, []);
  await page.close();
});

// start() may come before the program is ready (a page that starts the show
// on its own as soon as it can): the show then starts once it is, with no
// start screen in between.
test('start() before the program is ready starts the show once it is', { timeout: 60000 }, async () => {
  const page = await browser.newPage();
  await page.addInitScript(() => {
    window.seenStates = [];
    // As soon as page.js has made window.quorvane and finished.
    let api;
    Object.defineProperty(window, 'quorvane', {
      configurable: true,
      get: () => api,
      set(v) {
        api = v;
        queueMicrotask(() => {
          window.startedIn = api.status().state;
          api.start();
        });
      },
    });
    new MutationObserver(() => {
      const s = document.getElementById('quorvane')?.dataset.state;
      if (s && window.seenStates[window.seenStates.length - 1] !== s) window.seenStates.push(s);
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  });
  await page.goto(base + '/fixture/');
  await page.waitForFunction(() => window.quorvane && window.quorvane.status().frame > 70, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.startedIn), 'loading');
  assert.deepEqual(await page.evaluate(() => window.seenStates), ['loading', 'running']);
  await page.close();
});

// A context the browser keeps from running for a while (a phone's screen
// locked at the start): the music goes on silently, in time, and is heard
// through the worklet again once the context runs, from where the song is.
test('a suspended audio context: the music goes on silently, then is heard again once it resumes', { timeout: 90000 }, async () => {
  const { page, problems, warnings } = await open('/demo/');
  await waitState(page, 'ready');
  await page.locator('#quorvane .qv-cover').click();
  await page.waitForFunction(() => { const s = window.quorvane.status(); return s.volume === 64 && s.row >= 0; }, null, { timeout: 15000 });
  assert.equal((await status(page)).audio, 'webaudio');
  await page.evaluate(() => window.audioContexts[0].suspend());
  await page.waitForFunction(() => window.quorvane.status().audio === 'silent', null, { timeout: 10000 });
  const asleep = await status(page);
  // The song moves on while nothing is heard.
  await page.waitForFunction((s) => {
    const now = window.quorvane.status();
    return now.order * 64 + now.row >= s.order * 64 + s.row + 8;
  }, asleep, { timeout: 15000 });
  await page.evaluate(() => window.audioContexts[0].resume());
  await page.waitForFunction(() => window.quorvane.status().audio === 'webaudio', null, { timeout: 10000 });
  const back = await status(page);
  assert.ok(back.order * 64 + back.row >= asleep.order * 64 + asleep.row + 8, 'the song went back');
  // Heard through the worklet again: the position moves on with it.
  await page.waitForFunction((s) => {
    const now = window.quorvane.status();
    return now.audio === 'webaudio' && now.order * 64 + now.row >= s.order * 64 + s.row + 8;
  }, back, { timeout: 15000 });
  assert.deepEqual(problems, []);
  assert.equal(warnings.length, 1, warnings.join('\n'));
  assert.match(warnings[0], /no sound for now/);
  await page.close();
});
