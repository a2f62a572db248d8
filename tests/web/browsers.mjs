// The three browser engines behind one small interface, so that the same
// test or measure runs in each, with real input:
//   chromium  Debian's Chromium, through playwright-core;
//   firefox   Debian's Firefox ESR, through puppeteer-core over WebDriver
//             BiDi (no driver program);
//   webkit    Debian's WebKitGTK (its MiniBrowser), through WebKitWebDriver
//             and selenium-webdriver over W3C WebDriver.
// openBrowser(engine, {profile, width, height, headless}) gives one window
// with one page; the npm packages are those scripts/web.sh installs into
// build-web/node.  Headed runs need DISPLAY (scripts/private_session.sh);
// with PULSE_SERVER set, their sound goes to that server.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { launchChromium, repo } from './support.mjs';

export const engines = ['chromium', 'firefox', 'webkit'];
export const engineNames = { chromium: 'Chromium', firefox: 'Firefox', webkit: 'WebKit' };

const modules = () => createRequire(join(repo, 'build-web/node/package.json'));
const firefoxProgram = '/usr/bin/firefox-esr';
const webkitDriver = '/usr/bin/WebKitWebDriver';
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A function and its argument as the text of a call that the page awaits.
const callText = (fn, arg) => `(${fn})(${JSON.stringify(arg ?? null)})`;

// The processes this node process has started, by id.
function children() {
  const ids = new Set();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === process.pid) ids.add(Number(entry));
    } catch {
      // Gone meanwhile.
    }
  }
  return ids;
}

// The window's `roots`: the processes its launch started (the browser, or
// WebKit's driver), whose trees are the whole browser.
export async function openBrowser(engine, { profile, width = 1280, height = 800, headless = false } = {}) {
  const before = children();
  let w;
  if (engine === 'chromium') w = await openChromium(profile, width, height, headless);
  else if (engine === 'firefox') w = await openFirefox(profile, width, height, headless);
  else if (engine === 'webkit') w = await openWebKit(width, height);
  else throw new Error(`no such engine: ${engine}`);
  w.roots = [...children()].filter((id) => !before.has(id));
  return w;
}

// What every engine's window offers, built on its own few primitives.
class Window {
  constructor(engine) {
    this.engine = engine;
    // The console's errors and the page's uncaught errors, where the driver
    // reports them (WebKit's does not: tests catch them in the page).
    this.consoleErrors = [];
    this.hasConsole = false;
  }

  // Polls `fn(arg)` in the page until it gives a true value, which it returns.
  async waitFor(fn, arg, { timeout = 30000, every = 100, what } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const v = await this.evaluate(fn, arg);
      if (v) return v;
      if (Date.now() > end) throw new Error(`${engineNames[this.engine]}: timed out waiting for ${what || fn}`);
      await sleep(every);
    }
  }
}

// A Window over a page of Playwright's or Puppeteer's, which share these
// calls; `resize` and `close` are where they differ.
function pageWindow(engine, page, { resize, close }) {
  const w = new Window(engine);
  w.hasConsole = true;
  page.on('console', (m) => { if (m.type() === 'error') w.consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => w.consoleErrors.push(e.message));
  Object.assign(w, {
    goto: (url) => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(callText(fn, arg)),
    click: (x, y, button = 'left') => page.mouse.click(x, y, { button }),
    move: (x, y) => page.mouse.move(x, y),
    key: (key) => page.keyboard.press(key),
    resize,
    close,
  });
  return w;
}

async function openChromium(profile, width, height, headless) {
  const context = await launchChromium(profile, { headless, viewport: { width, height } });
  const page = context.pages()[0] || await context.newPage();
  return pageWindow('chromium', page, {
    resize: (w2, h2) => page.setViewportSize({ width: w2, height: h2 }),
    close: () => context.close(),
  });
}

async function openFirefox(profile, width, height, headless) {
  const puppeteer = modules()('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxProgram, headless, userDataDir: profile,
    defaultViewport: { width, height }, args: [`--width=${width + 40}`, `--height=${height + 160}`],
    // No update checks, telemetry or other connections the machine cannot make.
    extraPrefsFirefox: { 'app.update.enabled': false, 'datareporting.policy.dataSubmissionEnabled': false },
  });
  const page = (await browser.pages())[0] || await browser.newPage();
  return pageWindow('firefox', page, {
    resize: (w2, h2) => page.setViewport({ width: w2, height: h2 }),
    close: () => browser.close(),
  });
}

// A free port on the loopback address, for the driver program.
function freePort() {
  return new Promise((done, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => done(port));
    });
  });
}

async function openWebKit(width, height) {
  const { Builder, Button, Origin } = modules()('selenium-webdriver');
  const port = await freePort();
  const driver = spawn(webkitDriver, [`--port=${port}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  let driverLog = '';
  driver.stderr.on('data', (d) => { driverLog = (driverLog + d).slice(-4000); });
  const gone = new Promise((r) => driver.once('exit', r));
  let session = null;
  try {
    // The driver listens a moment after it starts.
    for (let i = 0; !session; ++i) {
      try {
        session = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
        }).build();
      } catch (e) {
        if (i >= 50 || driver.exitCode !== null) throw new Error(`WebKitWebDriver: ${e.message}\n${driverLog}`);
        await sleep(100);
      }
    }
  } catch (e) {
    driver.kill();
    throw e;
  }
  const w = new Window('webkit');
  // MiniBrowser's own bar takes some of the window: size the page's area,
  // and wait until the page has it (a window resizes a moment later).
  const inner = () => session.executeScript('return [innerWidth, innerHeight]');
  let bars = null;
  const resize = async (w2, h2) => {
    if (!bars) {
      await session.manage().window().setRect({ width: w2, height: h2 });
      let seen = await inner();
      for (let i = 0; i < 40; ++i) {
        await sleep(50);
        const now = await inner();
        if (now[0] === seen[0] && now[1] === seen[1] && i >= 4) break;
        seen = now;
      }
      const rect = await session.manage().window().getRect();
      bars = [rect.width - seen[0], rect.height - seen[1]];
    }
    await session.manage().window().setRect({ width: w2 + bars[0], height: h2 + bars[1] });
    for (let i = 0; i < 40; ++i) {
      const now = await inner();
      if (now[0] === w2 && now[1] === h2) break;
      await sleep(50);
    }
  };
  const actions = () => session.actions({ async: true });
  const buttons = { left: Button.LEFT, right: Button.RIGHT, middle: Button.MIDDLE };
  const at = (x, y) => ({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT });
  Object.assign(w, {
    goto: (url) => session.get(url),
    async evaluate(fn, arg) {
      const r = await session.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         Promise.resolve().then(() => ${callText(fn, arg)}).then((v) => done({ v }), (e) => done({ e: String(e && e.message || e) }));`);
      if (r && 'e' in r) throw new Error(r.e);
      return r ? r.v : undefined;
    },
    click: (x, y, button = 'left') =>
      actions().move(at(x, y)).press(buttons[button]).release(buttons[button]).perform(),
    move: (x, y) => actions().move(at(x, y)).perform(),
    key: (key) => actions().sendKeys(key).perform(),
    resize,
    async close() {
      try {
        await session.quit();
      } finally {
        driver.kill();
        await gone;
      }
    },
  });
  await session.manage().setTimeouts({ script: 120000 });
  await resize(width, height);
  return w;
}
