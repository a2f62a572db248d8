// The page's half of the web host (platform/hosts/web/web_host.cpp and
// platform/sound/web/web_audio_output.cpp are the other): it loads the program
// and the show's files, runs the program in the element with id "quorvane",
// puts its frames on a canvas, queues the pointer, touches and keys for it,
// plays its sound through an AudioWorklet, and offers window.quorvane:
//   status()  {state, mode, frame, order, row, audio, underruns, volume}
//   start()   what the start screen's click does
//   ended     a promise of the current run's end: {status, text}
// The files are found beside this script, so the site can live anywhere.
(function () {
  'use strict';

  const here = new URL('.', document.currentScript.src);
  const showFiles = ['quorvane.res', 'module.qvr'];
  const wasmFile = 'quorvane.wasm';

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
  // A touch held this long is a right click.
  const longPressMs = 500;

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
  const fullButton = element('button', 'qv-full');
  fullButton.title = 'Full screen (F11)';
  fullButton.setAttribute('aria-label', 'Full screen');
  // Four corners, drawn: no font is sure to have a glyph for it.
  fullButton.innerHTML = '<svg width="16" height="16" viewBox="0 0 16 16" fill="none" ' +
    'stroke="currentColor" stroke-width="2"><path d="M1 6V1h5M10 1h5v5M15 10v5h-5M6 15H1v-5"/></svg>';
  root.append(canvas, textScreen, cover, fullButton);

  const touchDevice = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  touchNote.textContent = touchDevice ? 'Tap to click \u00b7 press and hold for a right click (back)' : '';

  // The largest 4:3 rectangle in the show's area, centred: the window's own
  // rule (platform/services/window_layout.cpp), in whole pixels.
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

  const status = { state: 'loading', mode: 'text', frame: 0, order: -1, row: -1, audio: 'silent', underruns: 0, volume: 64 };
  let run = null;          // the program's current run
  let wantStart = false;   // start() came before the program was ready
  let compiled = null;     // the compiled program, kept for "Play again"
  let fileBytes = {};      // the show's files, by name (missing ones absent)
  let loadedBytes = 0;

  // The page's moments as User Timing marks, for whoever measures it:
  // quorvane-ready (the start screen), quorvane-start (the click),
  // quorvane-frame (the first frame after it).
  function mark(name) {
    if (performance.getEntriesByName(name).length === 0) performance.mark(name);
  }

  function setState(state) {
    status.state = state;
    root.dataset.state = state;
    if (state === 'ready') mark('quorvane-ready');
    if (state === 'loading') {
      cover.hidden = false;
      coverTitle.textContent = 'Loading\u2026';
      againButton.hidden = true;
    } else if (state === 'ready') {
      cover.hidden = false;
      coverTitle.textContent = 'Click to start';
      coverNote.textContent = megabytes(loadedBytes);
      againButton.hidden = true;
    } else if (state === 'running') {
      cover.hidden = true;
    }
  }

  function deferred() {
    let resolve;
    const promise = new Promise((r) => { resolve = r; });
    return { promise, resolve };
  }

  window.quorvane = {
    status: () => Object.assign({}, status),
    start,
    get ended() { return run ? run.ended.promise : firstEnded.promise; },
  };
  const firstEnded = deferred();

  // --- Sound: an AudioWorklet fed from here ------------------------------------------

  const audio = {
    context: null,
    node: null,
    watchdog: 0,
    aheadFrames: minimumAheadFrames,
    broken: false,
    playing: false,
    posted: 0,        // song frames handed to the worklet since the song began
    played: 0,        // song frames the worklet has put out
    heard: [-1, 0, -1], // song frame, the page's ms when it is heard, how far it can get
    volumeNow: 64,    // the show's master volume (0..64), which the worklet applies

    available() {
      return typeof AudioContext === 'function' && typeof AudioWorkletNode === 'function' && !this.broken;
    },
    fail(why) {
      if (this.broken) return;
      this.broken = true;
      console.warn('quorvane: no sound (' + why + '); the music goes on silently');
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
      this.context.audioWorklet.addModule(new URL('quorvane-audio.js', here).href).then(() => {
        this.node = new AudioWorkletNode(this.context, 'quorvane-audio',
          { numberOfInputs: 0, outputChannelCount: [2], processorOptions: { reportFrames } });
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
      else if (state !== 'running')
        this.watchdog = setTimeout(() => {
          if (this.context.state !== 'running') this.fail('the audio context is ' + this.context.state);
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
    failed() { return this.broken; },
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
    // The worklet put out song frame `song` at frame `at` of the context:
    // when does the listener hear it, on the page's clock?
    report(m) {
      status.underruns = m.underruns;
      status.volume = m.volume;
      if (!this.playing) return;
      this.played = m.played;
      if (m.song >= 0) {
        const c = this.context;
        const ts = c.getOutputTimestamp ? c.getOutputTimestamp() : {};
        let ms;
        if (ts.performanceTime > 0) {
          ms = ts.performanceTime + (m.at / sampleRate - ts.contextTime) * 1000;
        } else {
          const latency = (c.baseLatency || 0) + (c.outputLatency || 0);
          ms = performance.now() + (m.at / sampleRate - c.currentTime + latency) * 1000;
        }
        this.heard = [m.song, ms, m.played + reportFrames];
      }
      // The show tops the queue up at every frame; this is for when the
      // page's timers slow it down (a hidden tab).
      if (run && this.lack() > this.aheadFrames / 2) run.feed();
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

  const namedKeys = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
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
    if (status.state === 'ready' && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      start();
      return;
    }
    if (status.state !== 'running' || e.ctrlKey || e.metaKey || e.altKey) return;
    let code = namedKeys[e.key];
    if (code === undefined && e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 0x20 && c < 0x7f) code = c;
    }
    if (code !== undefined) {
      queue([3, code]);
      e.preventDefault();
    }
  });

  // --- The program ----------------------------------------------------------------

  function present(bytes, width, height) {
    if (!bytes) {
      canvas.style.visibility = 'hidden';
      textScreen.style.display = 'block';
      status.mode = 'text';
      return;
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      run.image = null;
    }
    if (!run.image) run.image = context2d.createImageData(width, height);
    run.image.data.set(bytes);
    context2d.putImageData(run.image, 0, 0);
    if (status.state === 'running') mark('quorvane-frame');
    canvas.style.visibility = 'visible';
    textScreen.style.display = 'none';
    // A text screen starts empty after the pictures.
    run.screenLines = [];
  }

  function writeLine(line) {
    run.lines.push(line);
    run.screenLines.push(line);
    textScreen.textContent = run.screenLines.join('\n');
  }

  function finish(code, aborted) {
    const r = run;
    if (r.over) return;
    r.over = true;
    audio.end();
    present(null);
    const words = r.screenLines.join('\n').trim();
    const text = aborted ? 'The show stopped: ' + aborted : words;
    if (aborted || code !== 0) {
      // Once, in the program's own words.
      console.error(aborted ? text : r.errors.join('\n') || text);
      textScreen.textContent = text;
    }
    setState('ended');
    cover.hidden = code !== 0;
    coverTitle.textContent = words.split('\n').pop() || '';
    coverNote.textContent = '';
    againButton.hidden = code !== 0;
    r.ended.resolve({ status: code, text });
    firstEnded.resolve({ status: code, text });
  }

  function startRun() {
    const r = {
      input: [],
      lines: [],
      screenLines: [],
      errors: [],
      image: null,
      gate: deferred(),
      ended: deferred(),
      over: false,
      feed() {},
    };
    run = r;
    setState('loading');
    canvas.style.visibility = 'hidden';
    textScreen.textContent = '';
    textScreen.style.display = 'block';
    const Module = {
      print: (line) => writeLine(line),
      printErr: (line) => { r.errors.push(line); writeLine(line); },
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(compiled, imports).then(done, (e) => finish(1, e.message || String(e)));
        return {};
      },
      onExit: (code) => finish(code),
      onAbort: (what) => finish(1, String(what)),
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
        present,
        status(mode, frame, order, row, silent) {
          status.mode = mode === 0x13 ? '13h' : mode === 0x12 ? '12h' : 'text';
          status.frame = frame;
          status.order = order;
          status.row = row;
          status.audio = silent || audio.broken ? 'silent' : 'webaudio';
        },
        audio,
      },
    };
    createQuorvane(Module).then((program) => {
      r.feed = () => { if (!r.over) program._qv_audio_feed(); };
      program.FS.mkdir('/show');
      for (const name of showFiles)
        if (fileBytes[name]) program.FS.writeFile('/show/' + name, fileBytes[name]);
      program.callMain(['--data', '/show']);
    }, (e) => finish(1, e.message || String(e)));
  }

  function start() {
    mark('quorvane-start');
    wantStart = true;
    audio.open();
    if (run && status.state === 'ready') {
      setState('running');
      root.focus({ preventScroll: true });
      run.gate.resolve();
    } else if (status.state === 'ended' && compiled) {
      startRun();
    }
  }

  cover.addEventListener('click', (e) => {
    if (e.target === againButton || status.state === 'ready') start();
  });

  // --- Loading ---------------------------------------------------------------------

  // Fetches a file, counting its bytes as they come; null when the server
  // has no such file (the program then says what is missing).
  async function fetchCounted(name, progress) {
    const response = await fetch(new URL(name, here));
    if (!response.ok) return null;
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      progress(value.length);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { bytes.set(p, at); at += p.length; }
    return bytes;
  }

  async function load() {
    setState('loading');
    const progress = (n) => {
      loadedBytes += n;
      coverNote.textContent = megabytes(loadedBytes);
    };
    const [wasm, ...show] = await Promise.all([wasmFile, ...showFiles].map((f) => fetchCounted(f, progress)));
    if (!wasm) throw new Error(wasmFile + ' cannot be loaded');
    compiled = await WebAssembly.compile(wasm);
    showFiles.forEach((name, i) => { if (show[i]) fileBytes[name] = show[i]; });
    startRun();
  }

  load().catch((e) => {
    const text = 'The show cannot be loaded: ' + (e.message || e);
    console.error(text);
    setState('ended');
    cover.hidden = false;
    coverTitle.textContent = text;
    firstEnded.resolve({ status: 1, text });
  });
})();
