// A site written by the packaged qvres, with the packaged web program and
// nothing of the build: the package (QV_DEB) unpacked with dpkg -x, its
// qvres run on the fixture show, the site served and played in Chromium to
// the menu with its music.  Run by scripts/web.sh --test-deb DEB, after the
// package is built (scripts/test.sh's package phase).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../../scripts/web_serve.mjs';
import {
  launchChromium, nativeMenu, openPage, playsToTheMenu, removeScratch, scratch, writeFixtureShow,
  writeSite,
} from '../web/support.mjs';

const deb = process.env.QV_DEB;
let work, fixture, root, browser, server;

before(async () => {
  assert.ok(deb, 'QV_DEB names the package');
  work = scratch();
  root = join(work, 'root');
  execFileSync('dpkg', ['-x', deb, root]);
  fixture = writeFixtureShow(join(work, 'fixture'));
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
  const menu = nativeMenu(work, fixture);

  server = await serve(join(work, 'served'), 0);
  const { page, problems } = await openPage(browser, `http://127.0.0.1:${server.address().port}/show/`);
  await playsToTheMenu(page, menu);
  assert.deepEqual(problems, []);
  await page.close();
});
