// A site written by the packaged qvres, with the packaged web program and
// nothing of the build: the package (QV_DEB) unpacked with dpkg -x, its
// qvres run on the fixture show, the site served and played in Chromium to
// the menu with its music.  Run by scripts/web.sh --test-deb DEB, after the
// package is built (scripts/test.sh's package phase).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../../scripts/web_serve.mjs';
import {
  launchChromium, openPage, readFrames, readIndexedPng, removeScratch, runNative, scratch, status,
  waitForPicture, waitState, writeFixtureShow, writeSite,
} from '../web/support.mjs';

const deb = process.env.QV_DEB;
let work, fixture, root, browser, server;

before(async () => {
  assert.ok(deb, 'QV_DEB names the package');
  work = scratch();
  root = join(work, 'root');
  execFileSync('dpkg', ['-x', deb, root]);
  fixture = join(work, 'fixture');
  mkdirSync(fixture);
  writeFixtureShow(fixture);
  browser = await launchChromium(join(work, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) removeScratch(work);
});

test('a site written by the installed qvres site serves and plays', { timeout: 120000 }, async (t) => {
  const said = writeSite(fixture, join(work, 'served', 'show'), [], join(root, 'usr/bin/qvres'));
  t.diagnostic(said.trim());
  // The menu as the native program shows it once it is up, with no input.
  const script = join(work, 'no-input.txt');
  writeFileSync(script, '');
  const capture = join(work, 'capture');
  const r = runNative(work, ['--data', fixture, '--script', script, '--capture', capture, '--max-time', '11']);
  assert.equal(r.status, 3, r.stderr);
  const last = readFrames(capture).pop();
  const menu = readIndexedPng(join(capture, String(last.frame).padStart(6, '0') + '.png')).rgba;

  server = await serve(join(work, 'served'), 0);
  const { page, problems } = await openPage(browser, `http://127.0.0.1:${server.address().port}/show/`);
  await waitState(page, 'ready');
  await page.locator('#quorvane .qv-cover').click();
  await waitForPicture(page, menu, "the fixture's menu", 30000);
  const s = await status(page);
  assert.equal(s.audio, 'webaudio');
  await page.waitForFunction((r) => {
    const now = window.quorvane.status();
    return now.order * 64 + now.row > r;
  }, s.order * 64 + s.row, { timeout: 5000 });
  assert.deepEqual(problems, []);
  await page.close();
});
