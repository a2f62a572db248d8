// The show's sound in the audio thread: plays the 16-bit stereo frames the
// page's main thread hands over ({type: 'data', samples}), in order, and
// reports back every few quanta which song frame it put out at which frame
// of the audio context, how many song frames it has played, how many quanta
// lacked data while the song played (underruns, counted from the song's
// start), how many quanta it held back because the output was late, the
// master volume it applies, and how far ahead of the wall clock the output
// rendered at its start (`lead`, ms: see OutputClock).  It
// reports at once when the song stops flowing (a gap) and when it flows
// again, so that the page never takes a gap for music.
//
// A song begins ({type: 'begin', volume}) only once the output keeps time and
// the queue holds `startFrames`: so its first frame is heard, on every
// engine.  An output that falls behind (its render thread got no processor)
// renders the missed quanta late and in a burst, and WebKit's GStreamer sink
// drops what comes after its time: the song would skip.  So while the output
// is late the song waits (silence, nothing taken from the queue): the
// listener hears a gap, and the song goes on where it stopped.
//
// The master volume (0..64) is applied here, to what is put out, rather than
// rendered into the frames, which wait up to half a second in the queue: a
// change ({type: 'volume', volume}) goes out from the next quantum.  Its law
// is the renderer's (platform/sound/gain_ramp.cpp): the gain is volume / 64,
// and each change is reached over a linear ramp of 10 ms from the gain of
// the moment, so that steps do not click; a song starts at its volume at
// once ({type: 'begin', volume}).  Computed in single precision, as there.
const fround = Math.fround;
const fullVolume = 64;

// Whether each quantum goes out in time.  A quantum of context time T put
// out at wall time R (Date.now(), whole milliseconds) has the offset R - T;
// an output that keeps time keeps it within a band as wide as its own
// buffer (a device period of 10 ms, or 85 ms in Chromium at 0.1 s latency),
// above the lowest offset seen.  A quantum above that band by as much
// again, and by `marginMs` at least, is late: a stall that long is no
// jitter (Firefox's offset wanders by tens of milliseconds under load, and
// holding the song then would only make gaps).  The band is learnt from the
// quanta in time, from the output's start until its first song starts
// (learnt = true); the song may start once the output has run `settleMs`
// and then kept time for `steadyMs`.  The output's `lead` is how far the lowest
// offset lies below its first quantum's: an output fills its buffer at once
// when it starts, before it plays, so this is about how long a frame waits
// between being rendered and being heard.  It is the page's measure of the
// output's latency where the engine reports none (WebKit: 64 ms of the 73
// its sink recording shows) or the page may not ask (Firefox: 11 of 36);
// Chromium's (290-390 of about 450) is not used, it reports its own.  An output
// that never catches up (Firefox and Chromium play a late quantum late, and
// drop nothing) is taken as it now is after `rebaseMs` late.
class OutputClock {
  constructor(rate, { settleMs = 250, steadyMs = 150, marginMs = 150, rebaseMs = 300 } = {}) {
    this.msPerFrame = 1000 / rate;
    this.settleMs = settleMs;
    this.steadyMs = steadyMs;
    this.marginMs = marginMs;
    this.rebaseMs = rebaseMs;
    this.first = -1;     // wall time of the first quantum
    this.firstOffset = 0; // and its offset
    this.base = 0;       // the lowest offset seen
    this.band = 0;       // how far above it a quantum in time comes
    this.lateSince = -1; // wall time of the first late quantum of this stretch
    this.onTimeSince = -1;
    this.learnt = false;
  }

  // The quantum starting at context frame `frame`, put out at `wall`: true
  // when it is in time.
  inTime(wall, frame) {
    const offset = wall - frame * this.msPerFrame;
    if (this.first < 0) {
      this.first = wall;
      this.firstOffset = offset;
      this.base = offset;
    }
    if (offset < this.base) this.base = offset;
    const above = offset - this.base;
    if (wall - this.first < this.settleMs) {
      // What the output does when nothing goes wrong.  Its first quanta
      // may come at once (a buffer filled before it plays): those only
      // lower the base.
      this.band = Math.max(this.band, above);
      this.onTimeSince = -1;
      return false;
    }
    if (above > this.band + Math.max(this.band, this.marginMs)) {
      if (this.lateSince < 0) this.lateSince = wall;
      if (wall - this.lateSince < this.rebaseMs) {
        this.onTimeSince = -1;
        return false;
      }
      // It does not catch up: this is its time now.
      this.base = offset;
    }
    this.lateSince = -1;
    if (!this.learnt) this.band = Math.max(this.band, above);
    if (this.onTimeSince < 0) this.onTimeSince = wall;
    return true;
  }

  // How far ahead of the wall clock the output rendered at its start (ms).
  lead() {
    return this.firstOffset - this.base;
  }

  // In time, and for long enough to start a song on.
  steady(wall) {
    return this.onTimeSince >= 0 && wall - this.onTimeSince >= this.steadyMs;
  }
}

class GainRamp {
  constructor(rampFrames) {
    this.rampFrames = Math.max(rampFrames, 1);
    this.settle(fullVolume);
  }

  setVolume(volume) {
    this.target = Math.min(Math.max(Math.round(volume), 0), fullVolume);
  }

  // Jumps to `volume`, with no ramp.
  settle(volume) {
    this.setVolume(volume);
    this.rampTarget = this.target;
    this.current = fround(this.rampTarget / fullVolume);
    this.from = this.current;
    this.done = this.rampFrames;
  }

  // Scales `n` frames of both channels (one array when mono), ramping toward
  // the volume.
  apply(left, right, n) {
    if (this.target !== this.rampTarget) {
      this.rampTarget = this.target;
      this.from = this.current;
      this.done = 0;
    }
    // At full volume, settled (the song's usual state), the frames go out
    // as they are.
    if (this.done >= this.rampFrames && this.current === 1) return;
    const to = fround(this.rampTarget / fullVolume);
    for (let i = 0; i < n; ++i) {
      if (this.done < this.rampFrames) {
        ++this.done;
        this.current = fround(this.from + fround(fround(fround(to - this.from) * this.done) / this.rampFrames));
      }
      left[i] *= this.current;
      if (right !== left) right[i] *= this.current;
    }
  }
}

class QuorvaneAudio extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.reportFrames = options.processorOptions.reportFrames;
    this.startFrames = options.processorOptions.startFrames || 0;
    this.queue = [];
    this.queued = 0;       // frames in the queue
    this.offset = 0;       // frames of queue[0] already played
    this.playing = false;  // a song is on
    this.started = false;  // its first frame has gone out
    this.flowing = false;  // the last quantum carried song frames
    this.played = 0;       // song frames put out
    this.song = -1;        // song frame at the start of the last quantum with data
    this.at = 0;           // and that quantum's context frame
    this.underruns = 0;
    this.held = 0;
    this.lead = 0;         // the output's lead when its first song started (ms)
    this.sinceReport = 0;
    this.clock = new OutputClock(sampleRate);
    // The renderer's ramp: 10 ms (Renderer::ramp_frames).
    this.gain = new GainRamp(Math.round(sampleRate / 100));
    this.port.onmessage = (e) => this.message(e.data);
  }

  message(m) {
    if (m.type === 'data') {
      this.queue.push(m.samples);
      this.queued += m.samples.length / 2;
    } else if (m.type === 'begin') {
      this.queue = [];
      this.queued = 0;
      this.offset = 0;
      this.playing = true;
      this.started = false;
      this.flowing = false;
      this.played = 0;
      this.song = -1;
      this.underruns = 0;
      this.held = 0;
        this.gain.settle(m.volume);
    } else if (m.type === 'volume') {
      this.gain.setVolume(m.volume);
    } else if (m.type === 'end') {
      this.queue = [];
      this.queued = 0;
      this.offset = 0;
      this.playing = false;
      this.flowing = false;
    }
  }

  // Copies up to `n` queued frames into the channels from `i`; how many.
  take(left, right, i, n) {
    const first = i;
    while (i < n && this.queue.length > 0) {
      const samples = this.queue[0];
      const frames = samples.length / 2;
      const take = Math.min(n - i, frames - this.offset);
      for (let k = 0; k < take; ++k) {
        const s = 2 * (this.offset + k);
        left[i + k] = samples[s] / 32768;
        right[i + k] = samples[s + 1] / 32768;
      }
      i += take;
      this.offset += take;
      if (this.offset === frames) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    this.queued -= i - first;
    return i - first;
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    const wall = Date.now();
    const inTime = this.clock.inTime(wall, currentFrame);
    const wasFlowing = this.flowing;
    let i = 0;
    if (this.playing) {
      if (!inTime) {
        if (this.started) ++this.held;
      } else if (this.started || (this.queued >= this.startFrames && this.clock.steady(wall))) {
        i = this.take(left, right, 0, n);
        if (i < n && this.started) ++this.underruns;
        if (i > 0) {
          this.song = this.played;
          this.at = currentFrame;
          this.started = true;
          if (!this.clock.learnt) this.lead = this.clock.lead();
          this.clock.learnt = true;
        }
      }
    }
    this.flowing = i === n;
    if (i < n) {
      left.fill(0, i);
      right.fill(0, i);
    }
    this.gain.apply(left, right, n);
    this.played += i;
    this.sinceReport += n;
    if (this.sinceReport >= this.reportFrames || this.flowing !== wasFlowing) {
      this.sinceReport = 0;
      this.port.postMessage({ played: this.played, song: this.song, at: this.at, flowing: this.flowing,
        underruns: this.underruns, held: this.held, volume: this.gain.current * fullVolume, lead: this.lead });
    }
    return true;
  }
}

registerProcessor('quorvane-audio', QuorvaneAudio);
