// The page's half of the web host (platform/hosts/web/web_host.cpp and
// platform/sound/web/web_audio_output.cpp are the other): it loads the
// program and a show, runs the program in the element with id "quorvane",
// puts its frames on a canvas, queues the pointer, touches and keys for it,
// plays its sound through an AudioWorklet, and offers window.quorvane:
//   status()  {state, mode, frame, order, row, audio, underruns, held, volume}
//             (volume: the master volume the worklet applies, 0..64, null
//             until it has said)
//   start()   what the start screen's click does
//   ended     a promise of the current run's end: {status, text}
// The files are found beside this script, so the site can live anywhere; the
// one-file form (`qvres site SHOW NAME.html`) carries them in the page.  The
// show is the site's own, or a folder's that the link names
// (index.html?show=FOLDER), or one opened by hand: its two files, or their
// folder, from "Open a show…" or dropped onto the page.
'use strict';

// What the listener hears, from the worklet's report `m` (song frame
// m.song went out at frame m.at of the audio context `c`, m.played song
// frames have gone out, m.flowing while the song flows), read at page time
// `now` (ms): [song frame, the page's time when it is heard, the furthest
// frame the listener can reach before the next report].  The frame the
// context renders now (currentTime) is heard after the context's base
// latency and the output's: `outputLatency` (s) as the page read it from
// the context, or where the engine reports none (WebKit says 0) or the
// page may not ask (Firefox), the worklet's measure of it, m.lead (ms: how
// far ahead the output rendered at its start).  Measured against the sink
// of a sound server (tests/web/engine_tests.mjs), the heard time so is 7-10
// ms early in WebKit, 24-29 ms in Firefox and 28-44 ms in Chromium (whose
// output takes 0.1 s blocks, its reported latency moving by as much),
// against 73, 36 and 360 ms early without the output's latency.
// A frame that will be heard only later is given as the frame heard now, on
// the same line: the host holds a position at its frame until its time
// (web_audio_output.cpp), which would put the show that much ahead; only
// the song's first frame is given ahead of its time.  The listener gets no
// further than what the worklet put out, and while the song flows, than
// what it puts out before its next report (`reportFrames` later).
function quorvaneHeard(c, m, rate, reportFrames, now, outputLatency) {
  const latency = outputLatency > 0 ? outputLatency : (m.lead || 0) / 1000;
  const ms = now + (m.at / rate - c.currentTime + (c.baseLatency || 0) + latency) * 1000;
  const ahead = Math.min(Math.max(ms - now, 0), m.song * 1000 / rate);
  return [m.song - ahead * rate / 1000, ms - ahead, m.played + (m.flowing ? reportFrames : 0)];
}

// Under node (tests/web/heard.test.mjs) only the function above is wanted.
if (typeof document !== 'undefined') (function () {

  // An inline script (the one-file form) has no address: the page's own.
  const here = new URL('.', document.currentScript.src || location.href);
  const archiveFile = 'quorvane.res';
  const songFile = 'module.qvr';
  const showFiles = [archiveFile, songFile];
  const wasmFile = 'quorvane.wasm';
  const workletFile = 'quorvane-audio.js';
  // The largest show file the page takes from a link or by hand, 16 MB: far
  // above any show's (the demo's are 163 kB and 145 kB), and low enough that
  // a wrong file cannot make the tab read gigabytes into memory.
  const fileLimit = 16e6;

  // The audio context's latency: large buffers wake the audio thread less
  // often.  Measured in headless Chromium on two cores, a bare worklet cost
  // 3.5 % of a core in the renderer and 1.5 % in the audio service at the
  // 'interactive' latency (10 ms buffers), 0.6 % and 0.4 % at 0.1 s.  The
  // position the show waits on is the one heard, latency and all, so the
  // slides keep their music points either way; only volume changes (the
  // closing fade), applied by the worklet as it puts frames out, follow the
  // picture by this latency and the device's.
  const latencyHint = 0.1;
  const sampleRate = 48000;
  // The worklet reports every this many frames (32 quanta of 128), and the
  // queue is topped up by whole chunks of this many: each message wakes the
  // main thread or the worklet and costs about as much as rendering a chunk
  // (a post costs the same at 4096 frames or 8192).
  const reportFrames = 4096;
  const chunkFrames = 4096;
  // The worklet's queue is kept this far ahead of what it plays, for a main
  // thread that gets no processor for a while (a busy machine): three of
  // the context's buffers, and half a second at least.  What the queue holds
  // at its lowest is about 0.22 s less (a chunk, a report, the audio
  // thread's own buffer); measured over the built-in tour with the machine
  // busy (load average 7), its lowest was 109 ms at 0.3 s ahead and 280 ms
  // at 0.5 s.  The position the show waits on stays the one heard, and the
  // master volume is applied by the worklet after the queue, not rendered
  // into it, so its changes do not wait for the queue.
  const minimumAheadFrames = sampleRate / 2;
  // A song's first frame goes out once the worklet holds this much of it
  // (and its output keeps time), so that a busy start does not run it dry.
  const startFrames = minimumAheadFrames - chunkFrames;
  // A touch held this long is a right click.
  const longPressMs = 500;
  // Gecko's audio threads can deadlock with its main thread when the page
  // reads the context's output latency (see the player's hear()): a
  // Gecko/ version in the user agent is Firefox and its kin (the others
  // say "like Gecko").
  const geckoFreezesOnLatency = / Gecko\/\d/.test(navigator.userAgent);

  // --- The page's elements ----------------------------------------------------

  const root = document.getElementById('quorvane') ||
    document.body.appendChild(document.createElement('div'));
  root.id = 'quorvane';
  root.tabIndex = 0;
  const style = document.createElement('style');
  style.textContent = `
    #quorvane { position: relative; overflow: hidden; background: #000; outline: none;
      touch-action: none; user-select: none; -webkit-user-select: none;
      font: 16px/1.4 monospace; color: #aaa; }
    #quorvane canvas { position: absolute; image-rendering: pixelated;
      image-rendering: crisp-edges; cursor: none; }
    #quorvane .qv-text { position: absolute; inset: 0; margin: 0; padding: 1em;
      white-space: pre-wrap; display: none; }
    #quorvane .qv-cover { position: absolute; inset: 0; display: flex; flex-direction: column;
      align-items: center; justify-content: center; gap: .6em; background: rgba(0,0,0,.75);
      color: #eee; cursor: pointer; text-align: center; }
    #quorvane .qv-cover[hidden] { display: none; }
    #quorvane .qv-title { font-size: 1.6em; }
    #quorvane .qv-note { color: #999; font-size: .9em; }
    #quorvane button { font: inherit; padding: .4em 1.2em; cursor: pointer; }
    #quorvane .qv-full { position: absolute; top: .4em; right: .4em; padding: .3em; line-height: 0;
      opacity: .35; background: #222; color: #ddd; border: 1px solid #555; }
    #quorvane .qv-full:hover { opacity: 1; }
    #quorvane .qv-open { position: absolute; left: 0; right: 0; bottom: .8em; display: flex;
      flex-wrap: wrap; align-items: center; justify-content: center; gap: .6em; }
    #quorvane .qv-open[hidden] { display: none; }
    #quorvane .qv-open button { font-size: .9em; padding: .3em .9em; }
    #quorvane.qv-dropping { box-shadow: inset 0 0 0 3px #888; }
    #quorvane:fullscreen { width: 100vw; height: 100vh; }`;
  document.head.appendChild(style);

  function element(tag, className) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    return e;
  }
  const canvas = element('canvas');
  canvas.width = 320;
  canvas.height = 200;
  const context2d = canvas.getContext('2d');
  const textScreen = element('pre', 'qv-text');
  const cover = element('div', 'qv-cover');
  const coverTitle = element('div', 'qv-title');
  const coverNote = element('div', 'qv-note');
  const touchNote = element('div', 'qv-note');
  const againButton = element('button');
  againButton.textContent = 'Play again';
  againButton.hidden = true;
  cover.append(coverTitle, coverNote, touchNote, againButton);
  // Another show, by hand: its two files, or their folder, from the pickers
  // here or dropped anywhere on the page.
  const openBar = element('div', 'qv-open');
  const openButton = element('button');
  openButton.textContent = 'Open a show\u2026';
  openButton.title = 'Its two files: quorvane.res and module.qvr';
  const folderButton = element('button');
  folderButton.textContent = 'Its folder\u2026';
  const dropNote = element('span', 'qv-note');
  dropNote.textContent = 'or drop them here';
  const filesInput = element('input');
  filesInput.type = 'file';
  filesInput.multiple = true;
  const folderInput = element('input');
  folderInput.type = 'file';
  folderInput.webkitdirectory = true;
  filesInput.hidden = folderInput.hidden = true;
  openBar.append(openButton, folderButton, dropNote, filesInput, folderInput);
  openBar.hidden = true;
  const fullButton = element('button', 'qv-full');
  fullButton.title = 'Full screen (F11)';
  fullButton.setAttribute('aria-label', 'Full screen');
  // Four corners, drawn: no font is sure to have a glyph for it.
  fullButton.innerHTML = '<svg width="16" height="16" viewBox="0 0 16 16" fill="none" ' +
    'stroke="currentColor" stroke-width="2"><path d="M1 6V1h5M10 1h5v5M15 10v5h-5M6 15H1v-5"/></svg>';
  root.append(canvas, textScreen, cover, openBar, fullButton);

  const touchDevice = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  touchNote.textContent = touchDevice ? 'Tap to click \u00b7 press and hold for a right click (back)' : '';

  // The largest 4:3 rectangle in the show's area, centred: the window's own
  // rule (fit_four_by_three, platform/services/window_layout.cpp), in whole
  // pixels; tests/web/page_rules.test.mjs checks that the two agree.
  function fit(w, h) {
    if (w <= 0 || h <= 0) return { x: 0, y: 0, w: 0, h: 0 };
    const r = w * 3 >= h * 4 ? { w: Math.floor(h * 4 / 3), h } : { w, h: Math.floor(w * 3 / 4) };
    r.x = Math.floor((w - r.w) / 2);
    r.y = Math.floor((h - r.h) / 2);
    return r;
  }

  function layout() {
    const r = fit(root.clientWidth, root.clientHeight);
    Object.assign(canvas.style, { left: r.x + 'px', top: r.y + 'px', width: r.w + 'px', height: r.h + 'px' });
  }
  new ResizeObserver(layout).observe(root);
  layout();

  function megabytes(bytes) {
    return bytes >= 1e6 ? (bytes / 1e6).toFixed(1) + ' MB' : Math.round(bytes / 1e3) + ' kB';
  }

  // --- State, and window.quorvane -----------------------------------------------

  const status = { state: 'loading', mode: 'text', frame: 0, order: -1, row: -1, audio: 'silent', underruns: 0, held: 0, volume: null };
  let run = null;          // the program's current run
  let wantStart = false;   // start() came before the program was ready
  let compiled = null;     // the compiled program, kept for "Play again" and other shows
  let show = null;         // the show offered: {files, labels, from}
  let loadedBytes = 0;

  // The page's moments as User Timing marks, for whoever measures them,
  // made for each run: quorvane-open (a show opened by hand has arrived),
  // quorvane-ready (its start screen), quorvane-start (the click),
  // quorvane-frame (the first frame after it), quorvane-end (its end, or
  // the page's refusal of a show).
  function mark(name) {
    performance.mark(name);
  }

  // "quorvane.res 163 kB · module.qvr 145 kB", as the show's files were named.
  function showLabel() {
    const names = show.labels.map((l) => l.name + ' ' + megabytes(l.size)).join(' \u00b7 ');
    return show.from ? names + ' \u2014 from ' + show.from : names;
  }

  function setState(state) {
    status.state = state;
    root.dataset.state = state;
    openBar.hidden = state === 'running' || !compiled;
    if (state === 'ready') {
      mark('quorvane-ready');
      keepOffline();
    }
    if (state === 'loading') {
      cover.hidden = false;
      coverTitle.textContent = 'Loading\u2026';
      coverNote.textContent = '';
      againButton.hidden = true;
    } else if (state === 'ready') {
      cover.hidden = false;
      coverTitle.textContent = 'Click to start';
      coverNote.textContent = showLabel();
      againButton.hidden = true;
    } else if (state === 'running') {
      cover.hidden = true;
    }
  }

  function deferred() {
    let resolve;
    const d = { done: false };
    d.promise = new Promise((r) => { resolve = r; });
    d.resolve = (value) => { d.done = true; resolve(value); };
    return d;
  }

  // The run's part of the status (its mode, frame, song position and sound)
  // is read from the program when someone asks for it, not sent at every
  // frame: the program answers through qvPage.status, until it has closed.
  function readStatus() {
    const r = run;
    if (r && r.program && !r.over && !r.closed) r.program._qv_page_status_now();
  }

  // The end of the current run, or of the page's refusal of a show; one
  // still to come is the next run's.
  let ending = deferred();
  window.quorvane = {
    status() {
      readStatus();
      return Object.assign({}, status);
    },
    start,
    get ended() { return ending.promise; },
  };

  // --- Sound: an AudioWorklet fed from here ------------------------------------------

  const audio = {
    context: null,
    node: null,
    watchdog: 0,
    aheadFrames: minimumAheadFrames,
    broken: false,    // no sound for good: no worklet, a context that closed or failed
    asleep: false,    // a context the browser keeps from running (it may resume)
    playing: false,
    posted: 0,        // song frames handed to the worklet since the song began
    played: 0,        // song frames the worklet has put out
    heard: [-1, 0, -1], // song frame, the page's ms when it is heard, how far it can get
    outputLatency: null, // the context's output latency (s), once read (0: not read)
    volumeNow: 64,    // the show's master volume (0..64), which the worklet applies

    available() {
      return typeof AudioContext === 'function' && typeof AudioWorkletNode === 'function' && !this.broken;
    },
    fail(why) {
      if (this.broken) return;
      this.broken = true;
      console.warn('quorvane: no sound (' + why + '); the music goes on silently');
    },
    // The music goes on silently until the context runs again (a phone's
    // screen locked, a tab the browser keeps quiet).
    sleep(why) {
      if (this.broken || this.asleep) return;
      this.asleep = true;
      console.warn('quorvane: no sound for now (' + why + '); the music goes on silently until it runs');
    },
    // In the start click: browsers start sound only after a gesture.
    open() {
      if (this.context || !this.available()) return;
      try {
        this.context = new AudioContext({ sampleRate, latencyHint });
      } catch (e) {
        this.fail(e.message || e);
        return;
      }
      this.aheadFrames = Math.max(minimumAheadFrames, Math.ceil(3 * (this.context.baseLatency || 0) * sampleRate));
      this.context.audioWorklet.addModule(workletUrl()).then(() => {
        this.node = new AudioWorkletNode(this.context, 'quorvane-audio',
          { numberOfInputs: 0, outputChannelCount: [2], processorOptions: { reportFrames, startFrames } });
        this.node.onprocessorerror = () => this.fail('the audio worklet failed');
        this.node.port.onmessage = (e) => this.report(e.data);
        this.node.connect(this.context.destination);
        if (this.playing) this.node.port.postMessage({ type: 'begin', volume: this.volumeNow });
        if (run) run.feed();
      }).catch((e) => this.fail(e.message || e));
      // A context the browser will not run (no gesture, no device) or
      // stops for good: the music goes on silently rather than stand still.
      this.context.onstatechange = () => this.watch();
      if (this.context.state !== 'running') this.context.resume().catch(() => {});
      this.watch();
    },
    watch() {
      clearTimeout(this.watchdog);
      const state = this.context.state;
      if (state === 'closed') this.fail('the audio context closed');
      else if (state === 'running') this.asleep = false;
      else
        this.watchdog = setTimeout(() => {
          if (this.context.state !== 'running') this.sleep('the audio context is ' + this.context.state);
        }, 2000);
    },
    // A song starts, at master volume `volume` from its first frame.
    begin(volume) {
      this.playing = true;
      this.posted = this.played = 0;
      this.heard = [-1, 0, -1];
      this.volumeNow = volume;
      if (this.node) this.node.port.postMessage({ type: 'begin', volume });
    },
    // The master volume: the renderer plays at full volume while the page's
    // output plays, and the worklet ramps to this one from its next quantum.
    volume(volume) {
      this.volumeNow = volume;
      if (this.node) this.node.port.postMessage({ type: 'volume', volume });
    },
    end() {
      this.playing = false;
      if (this.node) this.node.port.postMessage({ type: 'end' });
    },
    failed() { return this.broken || this.asleep; },
    mayComeBack() { return !this.broken; },
    underruns() { return status.underruns; },
    lack() {
      if (!this.node || !this.playing || this.broken) return 0;
      return this.aheadFrames - (this.posted - this.played);
    },
    wanted(out) {
      out.set(this.heard);
      const lack = this.lack();
      return lack >= chunkFrames ? lack - lack % chunkFrames : 0;
    },
    post(samples) {
      const copy = new Int16Array(samples);
      this.posted += copy.length / 2;
      this.node.port.postMessage({ type: 'data', samples: copy }, [copy.buffer]);
    },
    // The worklet's report: what it has played, and when which song frame
    // is heard.
    report(m) {
      status.underruns = m.underruns;
      status.held = m.held;
      status.volume = m.volume;
      if (!this.playing) return;
      this.played = m.played;
      if (m.song >= 0) this.hear(m);
      // The show tops the queue up at every frame; this is for when the
      // page's timers slow it down (a hidden tab).
      if (run && this.lack() > this.aheadFrames / 2) run.feed();
    },
    hear(m) {
      // The output's latency, read once a context, once its song flows;
      // never in Gecko, where the worklet's measure stands in.  Firefox can
      // freeze for good when the page reads it (or asks for the output
      // timestamp) while its audio stream starts or another program's
      // stream joins the audio server: its main thread waits on the audio
      // server, which waits on the page's audio threads, which wait on the
      // main thread.  Reading it many times a second brought that on in
      // most starts, and even a single read, with the stream running, once
      // in 80.  The output timestamp is never read: WebKit's runs ahead of
      // the page's clock anyway.
      if (this.outputLatency === null)
        this.outputLatency = geckoFreezesOnLatency ? 0 : Number(this.context.outputLatency) || 0;
      this.heard = quorvaneHeard(this.context, m, sampleRate, reportFrames, performance.now(), this.outputLatency);
    },
  };

  // --- Input: queued here, taken by the host at its next turn ---------------------

  function queue(event) {
    if (run && status.state === 'running') run.input.push(event);
  }

  let lastButtons = 0;
  function pointerAt(e) {
    const r = root.getBoundingClientRect();
    queue([1, Math.floor(e.clientX - r.left), Math.floor(e.clientY - r.top), root.clientWidth, root.clientHeight]);
  }
  function buttonsTo(mask) {
    if (mask !== lastButtons) queue([2, mask]);
    lastButtons = mask;
  }

  let press = null; // the touch being held: its timer and whether it became a right click
  root.addEventListener('pointerdown', (e) => {
    if (status.state !== 'running' || e.target === fullButton) return;
    root.focus({ preventScroll: true });
    pointerAt(e);
    if (e.pointerType === 'touch') {
      const p = { right: false };
      p.timer = setTimeout(() => { p.right = true; buttonsTo(2); buttonsTo(0); }, longPressMs);
      press = p;
    } else {
      buttonsTo(e.buttons & 3);
    }
    e.preventDefault();
  });
  root.addEventListener('pointermove', (e) => {
    if (status.state !== 'running') return;
    pointerAt(e);
    if (e.pointerType !== 'touch') buttonsTo(e.buttons & 3);
  });
  function pointerEnd(e) {
    if (status.state !== 'running') return;
    pointerAt(e);
    if (e.pointerType === 'touch') {
      if (press) {
        clearTimeout(press.timer);
        // A tap is a left click.
        if (!press.right && e.type === 'pointerup') { buttonsTo(1); buttonsTo(0); }
        press = null;
      }
    } else {
      buttonsTo(e.buttons & 3);
    }
  }
  root.addEventListener('pointerup', pointerEnd);
  root.addEventListener('pointercancel', pointerEnd);
  root.addEventListener('contextmenu', (e) => e.preventDefault());

  function toggleFullScreen() {
    if (!document.fullscreenEnabled) return;
    if (document.fullscreenElement) document.exitFullscreen();
    else root.requestFullscreen().catch(() => {});
  }
  fullButton.addEventListener('click', (e) => { e.stopPropagation(); toggleFullScreen(); root.focus(); });

  // The show's keyboard: the named keys and the printable characters, as
  // the window has them (platform/services/key_table.h);
  // tests/web/page_rules.test.mjs checks that the two agree.
  const namedKeys = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
  function keyCode(key) {
    if (Object.hasOwn(namedKeys, key)) return namedKeys[key];
    const c = key.length === 1 ? key.charCodeAt(0) : 0;
    return c >= 0x20 && c < 0x7f ? c : undefined;
  }
  root.addEventListener('keydown', (e) => {
    if (e.key === 'F11') {
      // Where the browser lets the page have it; elsewhere it is the
      // browser's own full screen.
      if (document.fullscreenEnabled) {
        e.preventDefault();
        toggleFullScreen();
      }
      return;
    }
    // Enter or space on the start screen starts the show, unless a button
    // of its own ("Open a show…") has the focus and takes the key.
    if (status.state === 'ready' && (e.key === 'Enter' || e.key === ' ') && !(e.target instanceof HTMLButtonElement)) {
      e.preventDefault();
      start();
      return;
    }
    if (status.state !== 'running' || e.ctrlKey || e.metaKey || e.altKey) return;
    const code = keyCode(e.key);
    if (code !== undefined) {
      queue([3, code]);
      e.preventDefault();
    }
  });

  // --- The program ----------------------------------------------------------------

  function present(r, bytes, width, height) {
    if (!bytes) {
      canvas.style.visibility = 'hidden';
      textScreen.style.display = 'block';
      status.mode = 'text';
      return;
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      r.image = null;
    }
    if (!r.image) r.image = context2d.createImageData(width, height);
    r.image.data.set(bytes);
    context2d.putImageData(r.image, 0, 0);
    if (status.state === 'running' && !r.framed) {
      r.framed = true;
      mark('quorvane-frame');
    }
    canvas.style.visibility = 'visible';
    textScreen.style.display = 'none';
    // A text screen starts empty after the pictures.
    r.screenLines = [];
  }

  function writeLine(r, line) {
    r.lines.push(line);
    r.screenLines.push(line);
    textScreen.textContent = r.screenLines.join('\n');
  }

  // Words on the text screen in place of the show, and once in the console:
  // the show's end when it cannot run.
  function showText(text) {
    canvas.style.visibility = 'hidden';
    textScreen.style.display = 'block';
    textScreen.textContent = text;
    status.mode = 'text';
    console.error(text);
  }

  function finish(r, code, aborted) {
    if (r.over) return;
    r.over = true;
    audio.end();
    present(r, null);
    const words = r.screenLines.join('\n').trim();
    const text = aborted ? 'The show stopped: ' + aborted : words;
    if (aborted || code !== 0) showText(aborted ? text : words || r.errors.join('\n'));
    setState('ended');
    cover.hidden = code !== 0;
    coverTitle.textContent = words.split('\n').pop() || '';
    coverNote.textContent = '';
    againButton.hidden = code !== 0;
    r.ended.resolve({ status: code, text });
    mark('quorvane-end');
  }

  // Ends the current run where it stands, for another show: its program
  // stops at once (it waits in the page's timers or the start screen) and
  // nothing of it reaches the page again.
  function dropRun() {
    const r = run;
    if (!r || r.over) return;
    r.over = r.dropped = true;
    if (status.state === 'running') audio.end();
    if (r.program) {
      try { r.program.abort('replaced by another show'); } catch (e) { /* the abort's own throw */ }
    }
    r.ended.resolve({ status: 130, text: 'The show was replaced by another.' });
  }

  function startRun() {
    const r = {
      input: [],
      lines: [],
      screenLines: [],
      errors: [],
      image: null,
      framed: false,
      program: null,
      dropped: false,
      closed: false,
      gate: deferred(),
      ended: ending.done ? deferred() : ending,
      over: false,
      feed() {},
    };
    run = r;
    ending = r.ended;
    setState('loading');
    canvas.style.visibility = 'hidden';
    textScreen.textContent = '';
    textScreen.style.display = 'block';
    status.mode = 'text';
    status.frame = 0;
    // Whatever a replaced run does on its way out stays out of the page.
    const live = (f) => (...args) => (r.dropped ? undefined : f(...args));
    const Module = {
      print: live((line) => writeLine(r, line)),
      printErr: live((line) => { r.errors.push(line); writeLine(r, line); }),
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(compiled, imports).then(done, (e) => finish(r, 1, e.message || String(e)));
        return {};
      },
      onExit: live((code) => finish(r, code)),
      onAbort: live((what) => finish(r, 1, String(what))),
      qvPage: {
        wantsTour: () => new URLSearchParams(location.search).has('tour'),
        waitStart() {
          if (wantStart) {
            setState('running');
            return Promise.resolve();
          }
          setState('ready');
          return r.gate.promise;
        },
        nextInput(out) {
          const e = r.input.shift();
          if (!e) return 0;
          out.fill(0);
          out.set(e);
          return e[0];
        },
        present: (bytes, width, height) => present(r, bytes, width, height),
        status(mode, frame, order, row, silent, last) {
          status.mode = mode === 0x13 ? '13h' : mode === 0x12 ? '12h' : 'text';
          status.frame = frame;
          // The host's last word comes after the sound has closed: the
          // song's position and sound stay as they were last read.
          if (last) {
            r.closed = true;
            return;
          }
          status.order = order;
          status.row = row;
          status.audio = silent || audio.failed() ? 'silent' : 'webaudio';
        },
        audio,
      },
    };
    createQuorvane(Module).then((program) => {
      if (r.over) return;
      r.program = program;
      r.feed = () => { if (!r.over) program._qv_audio_feed(); };
      program.FS.mkdir('/show');
      for (const name of showFiles)
        if (show.files[name]) program.FS.writeFile('/show/' + name, show.files[name]);
      program.callMain(['--data', '/show']);
    }, (e) => finish(r, 1, e.message || String(e)));
  }

  function start() {
    wantStart = true;
    audio.open();
    if (run && !run.over && status.state === 'ready') {
      mark('quorvane-start');
      setState('running');
      root.focus({ preventScroll: true });
      run.gate.resolve();
    } else if (status.state === 'ended' && compiled && show) {
      mark('quorvane-start');
      startRun();
    }
  }

  cover.addEventListener('click', (e) => {
    if (e.target === againButton || status.state === 'ready') start();
  });

  // --- The show's files -------------------------------------------------------------

  // A show the page will not run: the reason on the page in its own words,
  // as a show the program refuses has the program's; another can be opened.
  class Refusal extends Error {}

  function refuse(text) {
    dropRun();
    run = null;
    show = null;
    wantStart = false;
    if (ending.done) ending = deferred();
    showText(text);
    setState('ended');
    cover.hidden = true;
    ending.resolve({ status: 1, text });
    mark('quorvane-end');
  }

  // Takes a show: the program checks it at once, so that a show it cannot
  // run says so before anyone clicks, and its start screen names it.  A
  // start() that came while the page's first show loaded starts it; one
  // opened in place of another waits for its own click.
  function offer(offered) {
    dropRun();
    if (show) wantStart = false;
    show = offered;
    startRun();
  }

  // The one-file form's files, in the page: gzipped, in base64.
  const embedded = new Map([...document.querySelectorAll('script[data-quorvane-file]')]
    .map((e) => [e.dataset.quorvaneFile, e]));

  async function unpack(name) {
    const e = embedded.get(name);
    const text = atob(e.textContent.trim());
    let bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    if (e.dataset.encoding === 'gzip') {
      if (typeof DecompressionStream !== 'function')
        throw new Refusal('This browser cannot unpack the show (it has no DecompressionStream): open it in a newer one.');
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    }
    loadedBytes += bytes.length;
    return bytes;
  }

  // The one-file form's worklet is a data: address: from a page opened
  // from disk (an origin of its own) a blob: one does not load.
  let workletData = null;
  function workletUrl() {
    return embedded.has(workletFile) ? workletData : new URL(workletFile, here).href;
  }

  // Fetches a file, counting its bytes as they come; null when the server
  // has no such file (the program then says what is missing).
  async function fetchCounted(url, limit) {
    const name = url.pathname.split('/').pop();
    let response;
    try {
      response = await fetch(url);
    } catch (e) {
      throw new Refusal(`${name} cannot be loaded from ${url.origin}: ${e.message || e}`);
    }
    if (!response.ok) return null;
    const tooLarge = () => new Refusal(`${name} is over ${megabytes(limit)}: a show's file may be no larger`);
    if (Number(response.headers.get('Content-Length')) > limit) throw tooLarge();
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      loadedBytes += value.length;
      coverNote.textContent = megabytes(loadedBytes);
      if (size > limit) {
        reader.cancel();
        throw tooLarge();
      }
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { bytes.set(p, at); at += p.length; }
    return bytes;
  }

  // The folder ?show= names: one of this site's (below the page's folder,
  // by plain names: no "..", no other host, no escapes), or on another
  // origin only where this page's owner lists that origin in
  //   <meta name="quorvane-show-origins" content="https://shows.example.org">
  // A link must not make a site show someone else's pictures and texts
  // under its name.
  function linkedFolder(value) {
    const segment = /^[A-Za-z0-9_-][A-Za-z0-9._~-]*$/;
    if (/^[A-Za-z][A-Za-z0-9+.-]*:|^[\\/]/.test(value)) {
      let url;
      try {
        url = new URL(value);
      } catch (e) {
        url = null;
      }
      const meta = document.querySelector('meta[name="quorvane-show-origins"]');
      const allowed = (meta ? meta.content : '').split(/\s+/).filter(Boolean);
      if (!url || !/^https?:$/.test(url.protocol) || url.username || url.password || url.search || url.hash ||
          !allowed.includes(url.origin))
        throw new Refusal(`This site takes no show from ${url && /^https?:$/.test(url.protocol) ? url.origin : 'that address'}: ` +
          'show= names a folder of this site, or of an origin the page lists in its quorvane-show-origins');
      if (!url.pathname.endsWith('/')) url.pathname += '/';
      return { url, from: url.href };
    }
    const names = value.replace(/\/$/, '').split('/');
    if (value.length > 200 || !names.every((n) => segment.test(n)))
      throw new Refusal(`show=${value} is not a folder of this site: give its path from this page's folder, ` +
        'names of letters, digits, ".", "-" and "_" joined by "/"');
    const url = new URL(names.join('/') + '/', here);
    if (url.origin !== here.origin || !url.href.startsWith(here.href))
      throw new Refusal(`show=${value} is not a folder of this site`);
    return { url, from: null };
  }

  // The show the page comes with: the one-file form's own, the linked
  // folder's, or the one beside the page.
  async function siteShow() {
    if (embedded.has(archiveFile)) {
      const files = {};
      for (const name of showFiles) if (embedded.has(name)) files[name] = await unpack(name);
      return { files, labels: showFiles.filter((n) => files[n]).map((n) => ({ name: n, size: files[n].length })), from: null };
    }
    const param = new URLSearchParams(location.search).get('show');
    const { url, from } = param !== null ? linkedFolder(param) : { url: here, from: null };
    const bytes = await Promise.all(showFiles.map((n) => fetchCounted(new URL(n, url), fileLimit)));
    const files = {};
    showFiles.forEach((n, i) => { if (bytes[i]) files[n] = bytes[i]; });
    return { files, labels: showFiles.filter((n) => files[n]).map((n) => ({ name: n, size: files[n].length })), from };
  }

  async function loadProgram() {
    if (embedded.has(wasmFile)) {
      const worklet = await unpack(workletFile);
      workletData = 'data:text/javascript;charset=utf-8,' + encodeURIComponent(new TextDecoder().decode(worklet));
      return WebAssembly.compile(await unpack(wasmFile));
    }
    const wasm = await fetchCounted(new URL(wasmFile, here), Infinity);
    if (!wasm) throw new Refusal(wasmFile + ' cannot be loaded');
    return WebAssembly.compile(wasm);
  }

  // The two files of a show opened by hand, from a list of files (those of
  // a folder included): quorvane.res and module.qvr by name, or any two of
  // which one is an archive (*.res) and the other its song.
  function pickShow(list) {
    const byName = (n) => list.find((f) => f.name === n);
    let archive = byName(archiveFile), song = byName(songFile);
    if (!archive && !song && list.length === 2) {
      const res = list.filter((f) => /\.res$/i.test(f.name));
      if (res.length === 1) {
        archive = res[0];
        song = list.find((f) => f !== archive);
      }
    }
    if (archive && song) return [archive, song];
    if (list.length === 0) throw new Refusal('No file came: a show is two files, quorvane.res and module.qvr.');
    const given = list.slice(0, 4).map((f) => f.name).join(', ') + (list.length > 4 ? ` and ${list.length - 4} more` : '');
    if (archive || song)
      throw new Refusal(`${archive ? songFile : archiveFile} is missing (only ${given} came): ` +
        'open both files of the show, or their folder.');
    throw new Refusal(`${given}: a show is two files, quorvane.res and module.qvr (or an archive *.res and its song).`);
  }

  async function openByHand(list) {
    const [archive, song] = pickShow(list);
    const labels = [archive, song].map((f) => ({ name: f.name, size: f.size }));
    for (const l of labels)
      if (l.size > fileLimit)
        throw new Refusal(`${l.name} is ${megabytes(l.size)}: a show's file may be ${megabytes(fileLimit)} at most`);
    const [a, b] = await Promise.all([archive, song].map((f) => f.arrayBuffer()));
    offer({ files: { [archiveFile]: new Uint8Array(a), [songFile]: new Uint8Array(b) }, labels, from: null });
  }

  function openOrRefuse(list) {
    if (!compiled) return;
    openByHand(list).catch(failed);
  }

  // A dropped folder's files (not those of its sub-folders).
  async function folderFiles(entry) {
    const reader = entry.createReader();
    const entries = [];
    for (;;) {
      const batch = await new Promise((done, fail) => reader.readEntries(done, fail));
      if (batch.length === 0) break;
      entries.push(...batch);
    }
    return Promise.all(entries.filter((e) => e.isFile).map((e) => new Promise((done, fail) => e.file(done, fail))));
  }

  async function droppedFiles(data) {
    const entries = [...(data.items || [])].map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
    const folder = entries.length === 1 && entries[0] && entries[0].isDirectory ? entries[0] : null;
    return folder ? folderFiles(folder) : [...data.files];
  }

  const carriesFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
  window.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = compiled ? 'copy' : 'none';
    root.classList.add('qv-dropping');
  });
  window.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) root.classList.remove('qv-dropping');
  });
  window.addEventListener('drop', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    root.classList.remove('qv-dropping');
    if (!compiled) return;
    mark('quorvane-open');
    droppedFiles(e.dataTransfer).then(openOrRefuse, failed);
  });

  openButton.addEventListener('click', () => filesInput.click());
  folderButton.addEventListener('click', () => folderInput.click());
  for (const input of [filesInput, folderInput]) {
    input.addEventListener('change', () => {
      // A folder's files carry their path below it: only its own count.
      const list = [...input.files].filter((f) => (f.webkitRelativePath || f.name).split('/').length <= 2);
      input.value = '';
      mark('quorvane-open');
      openOrRefuse(list);
    });
  }

  // --- Loading ---------------------------------------------------------------------

  function failed(e) {
    if (e instanceof Refusal) {
      refuse(e.message);
      return;
    }
    refuse('The show cannot be loaded: ' + (e.message || e));
  }

  async function load() {
    setState('loading');
    // A page opened from disk cannot fetch the files beside it.
    if (location.protocol === 'file:' && !embedded.has(wasmFile))
      throw new Refusal('Opened from disk, this page cannot load its files: serve its folder with a web server ' +
        '(python3 -m http.server in it), or make the one-file form (qvres site SHOW show.html).');
    const [program, offered] = await Promise.allSettled([loadProgram(), siteShow()]);
    if (program.status === 'rejected') throw program.reason;
    compiled = program.value;
    if (offered.status === 'rejected') throw offered.reason;
    offer(offered.value);
  }

  // A site (its index.html links a web manifest) keeps its files for use
  // offline, once the first start screen is up: the worker's install fetches
  // every file of the site again, which would otherwise slow the first
  // visit's start.  A worker already there is asked whether the site has
  // changed: a new one takes its place, and the next visit has the new files.
  let offlineAsked = false;
  function keepOffline() {
    if (offlineAsked || !('serviceWorker' in navigator) || !document.querySelector('link[rel="manifest"]')) return;
    offlineAsked = true;
    navigator.serviceWorker.register(new URL('service-worker.js', here)).then(
      // Without the server (offline) there is nothing to ask: the kept site
      // goes on, and the next visit asks again.
      (registration) => registration.update().catch(() => {}),
      (e) => console.warn('quorvane: this site will not work offline: ' + (e.message || e)));
  }

  load().catch(failed);
})();
