// Any show on the page, in a real Chromium: the fixture show from a folder
// the link names (?show=), from its two files dropped onto the page or
// opened with the picker, and shows the page refuses (a link to elsewhere, a
// missing file, a file too large, a file that is no archive, a song the
// player cannot read), each in its own words, after which another show
// still plays without a reload.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../../scripts/web_serve.mjs';
import {
  launchChromium, nativeMenu, openPage, playsToTheMenu, removeScratch, runNative, scratch, status,
  waitState, writeFixtureShow, writeSite,
} from './support.mjs';

let work, fixture, server, base, browser, menu;

// A show folder of `files` (name -> bytes or a path to copy).
function showFolder(name, files) {
  const dir = join(work, name);
  mkdirSync(dir, { recursive: true });
  for (const [file, content] of Object.entries(files)) {
    if (typeof content === 'string') copyFileSync(content, join(dir, file));
    else writeFileSync(join(dir, file), content);
  }
  return dir;
}

before(async () => {
  work = scratch();
  fixture = writeFixtureShow(join(work, 'fixture'));
  menu = nativeMenu(work, fixture);
  // The site of the demo's program with the fixture show as its own, and
  // the fixture again in a folder of it that links name.
  const root = join(work, 'root');
  writeSite(fixture, join(root, 'site'));
  showFolder('root/site/shows/one', { 'quorvane.res': join(fixture, 'quorvane.res'), 'module.qvr': join(fixture, 'module.qvr') });
  // A show outside the site's folder, which no link may reach.
  showFolder('root/elsewhere', { 'quorvane.res': join(fixture, 'quorvane.res'), 'module.qvr': join(fixture, 'module.qvr') });
  server = await serve(root, 0);
  base = `http://127.0.0.1:${server.address().port}/site/`;
  browser = await launchChromium(join(work, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) removeScratch(work);
});

// Waits for the page's mark `name` (quorvane-ready: a start screen,
// quorvane-end: a show's end or refusal) after the page's moment `since`.
const markAfter = (page, name, since) => page.waitForFunction(
  ([n, t]) => performance.getEntriesByName(n).some((e) => e.startTime > t), [name, since], { timeout: 10000 });
const readyAfter = (page, since) => markAfter(page, 'quorvane-ready', since);
const now = (page) => page.evaluate(() => performance.now());

// The start screen's words.
const coverText = (page) => page.locator('#quorvane .qv-cover').innerText();

test('a link plays the show of a folder of the site, named on the start screen', { timeout: 90000 }, async () => {
  const { page, problems } = await openPage(browser, base + 'index.html?show=shows/one');
  await waitState(page, 'ready');
  const size = readFileSync(join(fixture, 'quorvane.res')).length;
  assert.match(await coverText(page), new RegExp(`quorvane\\.res ${Math.round(size / 1e3)} kB`));
  await playsToTheMenu(page, menu);
  assert.deepEqual(problems, []);
  await page.close();
});

// Links the page refuses: nothing is fetched from where they point.
for (const [link, words] of [
  ['../elsewhere', /is not a folder of this site/],
  ['shows/%2e%2e/%2e%2e/elsewhere', /is not a folder of this site/],
  ['shows//one', /is not a folder of this site/],
  ['%2fsite%2fshows%2fone', /takes no show from that address/],
  ['//127.0.0.2:9/x', /takes no show from that address/],
  ['http://127.0.0.2:9/x/', /takes no show from http:\/\/127\.0\.0\.2:9/],
  ['javascript:alert(1)', /takes no show from that address/],
]) {
  test(`the link show=${link} is refused in the page's words`, { timeout: 30000 }, async () => {
    const { page } = await openPage(browser, base + 'index.html?show=' + link);
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    const ended = await page.evaluate(() => window.quorvane.ended);
    assert.equal(ended.status, 1);
    assert.match(ended.text, words);
    assert.match(await page.locator('#quorvane .qv-text').innerText(), words);
    assert.ok(!requests.some((u) => u.includes('elsewhere') || u.includes('127.0.0.2')), requests.join('\n'));
    // Another show can still be opened.
    assert.ok(await page.locator('#quorvane button', { hasText: 'Open a show' }).isVisible());
    await page.close();
  });
}

test('another origin is taken only where the page lists it', { timeout: 90000 }, async () => {
  // A second origin serving the fixture to any page that asks (CORS).
  const other = createServer((request, response) => {
    const name = request.url.split('/').pop();
    if (name !== 'quorvane.res' && name !== 'module.qvr') return response.writeHead(404).end();
    response.writeHead(200, { 'Access-Control-Allow-Origin': '*' }).end(readFileSync(join(fixture, name)));
  });
  await new Promise((done) => other.listen(0, '127.0.0.1', done));
  const origin = `http://localhost:${other.address().port}`;
  try {
    const listing = join(work, 'root', 'listing');
    writeSite(fixture, listing);
    const index = join(listing, 'index.html');
    const html = readFileSync(index, 'utf8');
    assert.ok(html.includes('name="quorvane-show-origins" content=""'));
    writeFileSync(index, html.replace('name="quorvane-show-origins" content=""', `name="quorvane-show-origins" content="${origin}"`));
    const link = `?show=${origin}/shows/one/`;
    // The plain site refuses it; the listing one plays it, saying from where.
    const { page: plain } = await openPage(browser, base + 'index.html' + link);
    assert.match((await plain.evaluate(() => window.quorvane.ended)).text, /takes no show from http:\/\/localhost/);
    await plain.close();
    const { page, problems } = await openPage(browser, base.replace('/site/', '/listing/') + 'index.html' + link);
    await waitState(page, 'ready');
    assert.match(await coverText(page), new RegExp(`from ${origin}/shows/one/`));
    await playsToTheMenu(page, menu);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    other.close();
  }
});

// Drops `files` (name -> bytes) onto the page as a person's drag would
// bring them: a DataTransfer holding them.
async function drop(page, files) {
  const list = Object.entries(files).map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]);
  await page.evaluate((list) => {
    const data = new DataTransfer();
    for (const [name, base64] of list)
      data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    const target = document.getElementById('quorvane');
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    window.droppedAt = performance.now();
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, list);
}

const fixtureFiles = () => ({
  'quorvane.res': readFileSync(join(fixture, 'quorvane.res')),
  'module.qvr': readFileSync(join(fixture, 'module.qvr')),
});

test('two files dropped onto the page play, named as they came', { timeout: 90000 }, async (t) => {
  const { page, problems } = await openPage(browser, base);
  await waitState(page, 'ready');
  const files = fixtureFiles();
  const since = await now(page);
  await drop(page, { 'mine.res': files['quorvane.res'], 'song.s3m': files['module.qvr'] });
  await readyAfter(page, since);
  const text = await coverText(page);
  assert.match(text, /mine\.res \d+ kB/);
  assert.match(text, /song\.s3m \d+ kB/);
  const at = await page.evaluate(() => ({
    ready: performance.getEntriesByName('quorvane-ready').pop().startTime - window.droppedAt,
  }));
  await playsToTheMenu(page, menu);
  const frame = await page.evaluate(() => {
    const last = (n) => performance.getEntriesByName(n).pop().startTime;
    return last('quorvane-frame') - last('quorvane-start');
  });
  // Figures, not asserted: the machine is shared.
  t.diagnostic(`a dropped show's start screen ${Math.round(at.ready)} ms after the drop`);
  t.diagnostic(`its first frame ${Math.round(frame)} ms after the click`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the picker opens the two files, and a folder holding them', { timeout: 120000 }, async () => {
  const { page, problems } = await openPage(browser, base);
  await waitState(page, 'ready');
  for (const [button, choose] of [
    ['Open a show', (chooser) => chooser.setFiles([join(fixture, 'quorvane.res'), join(fixture, 'module.qvr')])],
    ['Its folder', (chooser) => chooser.setFiles(fixture)],
  ]) {
    const since = await now(page);
    const chosen = page.waitForEvent('filechooser');
    await page.locator('#quorvane button', { hasText: button }).click();
    await choose(await chosen);
    await readyAfter(page, since);
    assert.match(await coverText(page), /quorvane\.res \d+ kB · module\.qvr \d+ kB/);
  }
  await playsToTheMenu(page, menu);
  assert.deepEqual(problems, []);
  await page.close();
});

// What the page refuses by hand, and in whose words: the page's own for
// what it sees itself, the program's (as on a terminal) for what the
// program finds in the files.
const junk = Buffer.from('not a module at all, not even close to one\n'.repeat(40));
const refusals = [
  ['the archive alone', () => ({ 'quorvane.res': fixtureFiles()['quorvane.res'] }), /module\.qvr is missing/],
  ['a song alone with a picture', () => ({ 'module.qvr': fixtureFiles()['module.qvr'], 'x.png': junk }), /quorvane\.res is missing/],
  ['two files without an archive', () => ({ 'a.txt': junk, 'b.txt': junk }), /a show is two files/],
  ['a file over the limit', () => ({ 'quorvane.res': Buffer.alloc(16e6 + 1), 'module.qvr': fixtureFiles()['module.qvr'] }),
    /quorvane\.res is 16\.0 MB: a show's file may be 16\.0 MB at most/],
  ['a file that is no archive', () => ({ 'quorvane.res': junk, 'module.qvr': fixtureFiles()['module.qvr'] }), 'native'],
  ['a song the player cannot read', () => ({ 'quorvane.res': fixtureFiles()['quorvane.res'], 'module.qvr': junk }), 'native'],
];

test('a bad drop says why in its words, and a good one after it plays', { timeout: 180000 }, async (t) => {
  const { page, problems } = await openPage(browser, base);
  await waitState(page, 'ready');
  for (const [what, files, expected] of refusals) {
    let words = expected;
    if (expected === 'native') {
      // The program's last words on a terminal, for the same files.
      const dir = showFolder('native-' + what.replace(/\W+/g, '-'), files());
      const native = runNative(work, ['--data', dir]);
      assert.notEqual(native.status, 0);
      words = (native.stdout + native.stderr).trim().split('\n').pop();
    }
    const since = await now(page);
    await drop(page, files());
    await markAfter(page, 'quorvane-end', since);
    const ended = await page.evaluate(() => window.quorvane.ended);
    assert.notEqual(ended.status, 0, what);
    const screen = await page.locator('#quorvane .qv-text').innerText();
    if (typeof words === 'string') assert.ok(screen.includes(words), `${what}: ${screen}`);
    else assert.match(screen, words, what);
    assert.doesNotMatch(screen, /Put '-s'/, what);
    assert.equal((await status(page)).state, 'ended', what);
    t.diagnostic(`${what}: ${screen.trim().split('\n').pop()}`);
  }
  // Each refusal once in the console, and nothing else there.
  assert.equal(problems.length, refusals.length, problems.join('\n'));
  const since = await now(page);
  await drop(page, fixtureFiles());
  await readyAfter(page, since);
  await playsToTheMenu(page, menu);
  await page.close();
});

test('a show dropped while another plays replaces it', { timeout: 90000 }, async () => {
  const { page } = await openPage(browser, base);
  await waitState(page, 'ready');
  await page.locator('#quorvane .qv-cover').click();
  await page.waitForFunction(() => window.quorvane.status().frame > 70, null, { timeout: 10000 });
  const replaced = page.evaluate(() => window.quorvane.ended);
  const since = await now(page);
  await drop(page, fixtureFiles());
  assert.equal((await replaced).status, 130);
  await readyAfter(page, since);
  // The first show stands still: no frame comes while the new one waits.
  const held = (await status(page)).frame;
  await page.waitForTimeout(500);
  assert.equal((await status(page)).frame, held);
  await playsToTheMenu(page, menu);
  await page.close();
});
