// The show's sound in the audio thread: plays the 16-bit stereo frames the
// page's main thread hands over ({type: 'data', samples}), in order, and
// reports back every few quanta which song frame it put out at which frame
// of the audio context, how many song frames it has played, and how many
// quanta lacked data while the song played (underruns, counted from the
// song's start).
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
    this.played += i;
    this.sinceReport += n;
    if (this.sinceReport >= this.reportFrames) {
      this.sinceReport = 0;
      this.port.postMessage({ played: this.played, song: this.song, at: this.at, underruns: this.underruns });
    }
    return true;
  }
}

registerProcessor('quorvane-audio', QuorvaneAudio);
