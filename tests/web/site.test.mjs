// Sites that `qvres site` writes, in a real Chromium, with the fixture show:
// the one-file form opened from disk (file://) plays to the menu with its
// music and opens a text on a click; a site visited once plays again with
// its server gone; a new site at the same address replaces the old one's
// files; and the plain site opened from disk says what to do instead.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { serve } from '../../scripts/web_serve.mjs';
import {
  launchChromium, nativeCapture, nativeMenu, openPage, pagePoint, playsToTheMenu, removeScratch, scratch, waitForPicture, waitState, writeFixtureShow, writeSite,
} from './support.mjs';

let work, fixture, browser, menu, viewer;
// Where the fixture's first menu entry lies (its band of rows).
const entry = { x: 160, y: 40 };

before(async () => {
  work = scratch();
  fixture = writeFixtureShow(join(work, 'fixture'));
  menu = nativeMenu(work, fixture);
  // The native program's picture after a click on the first entry, once
  // the menu is up.
  const c = nativeCapture(work, 'click', fixture, `11000 move ${entry.x} ${entry.y}\n11500 click left\n`, 14);
  viewer = c.picture(c.frames[c.frames.length - 1]);
  browser = await launchChromium(join(work, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  if (work) removeScratch(work);
});

test('the one-file form opens from disk and plays to the menu with its music, taking input', { timeout: 90000 }, async (t) => {
  const file = join(work, 'one', 'fixture.html');
  const said = writeSite(fixture, file);
  assert.match(said, /fixture\.html: .* MB, one file/);
  t.diagnostic(`the fixture's one file: ${statSync(file).size} bytes`);
  const html = readFileSync(file, 'utf8');
  // Nothing in it is fetched: no script by address, no manifest.
  assert.ok(!/<script src=|<link rel="manifest"/.test(html), 'the one file names a file beside it');
  const { page, problems } = await openPage(browser, pathToFileURL(file).href);
  const requests = [];
  page.on('request', (r) => { if (!/^(data|blob):/.test(r.url())) requests.push(r.url()); });
  await playsToTheMenu(page, menu);
  // Input: a click on the first entry opens its text, as in the native program.
  const p = await pagePoint(page, entry.x, entry.y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.click(p.x, p.y);
  await waitForPicture(page, viewer, "the first entry's text");
  assert.deepEqual(requests, []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the plain site opened from disk says in one line what to do', { timeout: 30000 }, async () => {
  const dir = join(work, 'plain');
  writeSite(fixture, dir);
  const { page, problems } = await openPage(browser, pathToFileURL(join(dir, 'index.html')).href);
  const ended = await page.evaluate(() => window.quorvane.ended);
  assert.equal(ended.status, 1);
  const screen = (await page.locator('#quorvane .qv-text').innerText()).trim();
  assert.equal(screen.split('\n').length, 1, screen);
  assert.match(screen, /serve its folder with a web server .* or make the one-file form \(qvres site SHOW show\.html\)/);
  assert.doesNotMatch(screen, /Failed to fetch/);
  // The line once in the console; besides it only the browser's own
  // refusal of the web manifest beside the page.
  assert.deepEqual(problems.filter((p) => p === screen), [screen]);
  for (const p of problems.filter((p) => p !== screen))
    assert.match(p, /manifest|Failed to load resource/, p);
  await page.close();
});

// Serves `folder` on `port` (0: a free one) until closed, connections and all.
async function serving(folder, port) {
  const server = await serve(folder, port);
  return {
    port: server.address().port,
    stop: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  };
}

test('a site visited once plays with its server gone, and a new site replaces its files', { timeout: 180000 }, async (t) => {
  const root = join(work, 'served');
  const dir = join(root, 'show');
  writeSite(fixture, dir);
  let server = await serving(root, 0);
  const url = `http://127.0.0.1:${server.port}/show/`;
  const cachesOfSite = (page) => page.evaluate(async (scope) =>
    (await caches.keys()).filter((n) => n.startsWith('quorvane ' + scope + ' ')), url);

  const { page, problems } = await openPage(browser, url);
  await waitState(page, 'ready');
  // The worker has kept every file once it is active.
  await page.evaluate(() => navigator.serviceWorker.ready);
  assert.equal((await cachesOfSite(page)).length, 1);
  await server.stop();
  t.diagnostic('the server is stopped');

  await page.reload();
  await playsToTheMenu(page, menu);
  assert.deepEqual(problems, []);
  t.diagnostic('the page reloaded without its server reached the menu');

  // A new site at the same address: the next visit brings its worker,
  // which replaces the files; the visit after shows the new site.
  writeSite(fixture, dir, ['--title', 'The same show, published again']);
  server = await serving(root, server.port);
  try {
    await page.reload();
    const replaced = (scope) => page.evaluate(async (scope) => {
      const names = (await caches.keys()).filter((n) => n.startsWith('quorvane ' + scope + ' '));
      if (names.length !== 1) return false;
      const index = await (await caches.open(names[0])).match(scope + 'index.html');
      return Boolean(index) && (await index.text()).includes('The same show, published again');
    }, scope);
    for (const end = Date.now() + 20000; !(await replaced(url));) {
      assert.ok(Date.now() < end, 'the new site never replaced the old one in the cache');
      await page.waitForTimeout(200);
    }
    await page.reload();
    await waitState(page, 'ready');
    assert.equal(await page.title(), 'The same show, published again');
    assert.equal((await cachesOfSite(page)).length, 1);
  } finally {
    await server.stop();
  }
  await page.close();
});
