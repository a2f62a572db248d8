// The show's sound in the audio thread: plays the 16-bit stereo frames the
// page's main thread hands over ({type: 'data', samples}), in order, and
// reports back every few quanta which song frame it put out at which frame
// of the audio context, how many song frames it has played, and how many
// quanta lacked data while the song played (underruns, counted from the
// song's start), and the master volume it applies.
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
    this.queue = [];
    this.offset = 0;       // frames of queue[0] already played
    this.playing = false;  // a song is on: missing data is an underrun
    this.started = false;  // its first frames have arrived
    this.played = 0;       // song frames put out
    this.song = -1;        // song frame at the start of the last quantum with data
    this.at = 0;           // and that quantum's context frame
    this.underruns = 0;
    this.sinceReport = 0;
    // The renderer's ramp: 10 ms (Renderer::ramp_frames).
    this.gain = new GainRamp(Math.round(sampleRate / 100));
    this.port.onmessage = (e) => this.message(e.data);
  }

  message(m) {
    if (m.type === 'data') {
      this.queue.push(m.samples);
    } else if (m.type === 'begin') {
      this.queue = [];
      this.offset = 0;
      this.playing = true;
      this.started = false;
      this.played = 0;
      this.song = -1;
      this.underruns = 0;
      this.gain.settle(m.volume);
    } else if (m.type === 'volume') {
      this.gain.setVolume(m.volume);
    } else if (m.type === 'end') {
      this.queue = [];
      this.offset = 0;
      this.playing = false;
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    let i = 0;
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
    if (i > 0) {
      this.started = true;
      this.song = this.played;
      this.at = currentFrame;
    }
    if (i < n) {
      left.fill(0, i);
      right.fill(0, i);
      if (this.playing && this.started) ++this.underruns;
    }
    this.gain.apply(left, right, n);
    this.played += i;
    this.sinceReport += n;
    if (this.sinceReport >= this.reportFrames) {
      this.sinceReport = 0;
      this.port.postMessage({ played: this.played, song: this.song, at: this.at, underruns: this.underruns,
        volume: this.gain.current * fullVolume });
    }
    return true;
  }
}

registerProcessor('quorvane-audio', QuorvaneAudio);
