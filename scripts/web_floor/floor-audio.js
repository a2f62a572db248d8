// The floor page's worklet: plays the 16-bit stereo chunks it is handed, in
// order, and reports every `reportFrames` frames (the show's worklet does
// both at the same rate), with the quanta that found nothing to play.
class FloorAudio extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.reportFrames = options.processorOptions.reportFrames;
    this.queue = [];
    this.offset = 0;
    this.sinceReport = 0;
    this.underruns = 0;
    this.port.onmessage = (e) => this.queue.push(e.data);
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1];
    const n = left.length;
    let i = 0;
    while (i < n && this.queue.length > 0) {
      const samples = this.queue[0];
      const take = Math.min(n - i, samples.length / 2 - this.offset);
      for (let k = 0; k < take; ++k) {
        left[i + k] = samples[2 * (this.offset + k)] / 32768;
        right[i + k] = samples[2 * (this.offset + k) + 1] / 32768;
      }
      i += take;
      this.offset += take;
      if (this.offset * 2 === samples.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    if (i < n) {
      left.fill(0, i);
      right.fill(0, i);
      ++this.underruns;
    }
    this.sinceReport += n;
    if (this.sinceReport >= this.reportFrames) {
      this.sinceReport = 0;
      this.port.postMessage({ underruns: this.underruns });
    }
    return true;
  }
}

registerProcessor('floor-audio', FloorAudio);
