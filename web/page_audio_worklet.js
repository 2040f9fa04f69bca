// The page's audio processors, on the browser's audio thread.
// quenby-music plays the music blocks the page renders (interleaved stereo)
// and asks for the next ones while fewer than a few blocks wait.
// quenby-limiter keeps the mix of music and effects within full scale: its
// gain drops at once to what the loudest channel of a frame allows and
// comes back over some 50 ms.
"use strict";

// Two blocks of 2048 frames wait at most: as long a wait as four of 1024,
// with half the page's wake-ups to render them.
const kBlockFrames = 2048;
const kQueuedFrames = 2 * kBlockFrames;

class MusicFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;     // frames of blocks[0] already played
    this.queued = 0;     // frames waiting in blocks
    this.requested = 0;  // frames asked for, not yet here
    this.port.onmessage = (event) => {
      const block = event.data;
      this.requested -= block.length / 2;
      this.queued += block.length / 2;
      this.blocks.push(block);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0], right = out[1] || out[0];
    let i = 0;
    while (i < left.length && this.blocks.length) {
      const block = this.blocks[0];
      const frames = Math.min(left.length - i, block.length / 2 - this.offset);
      for (let k = 0; k < frames; ++k) {
        left[i + k] = block[2 * (this.offset + k)];
        right[i + k] = block[2 * (this.offset + k) + 1];
      }
      i += frames;
      this.offset += frames;
      this.queued -= frames;
      if (this.offset * 2 === block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    left.fill(0, i);
    if (right !== left) right.fill(0, i);
    while (this.queued + this.requested < kQueuedFrames) {
      this.requested += kBlockFrames;
      this.port.postMessage(kBlockFrames);
    }
    return true;
  }
}

const kCeiling = 0.98;

class Limiter extends AudioWorkletProcessor {
  constructor() {
    super();
    this.gain = 1;
    this.release = 1 - Math.exp(-1 / (0.05 * sampleRate));
  }

  process(inputs, outputs) {
    const input = inputs[0], output = outputs[0];
    if (!input.length) {
      for (const channel of output) channel.fill(0);
      return true;
    }
    const frames = output[0].length;
    for (let i = 0; i < frames; ++i) {
      let peak = 0;
      for (const channel of input) peak = Math.max(peak, Math.abs(channel[i]));
      const allowed = peak > kCeiling ? kCeiling / peak : 1;
      this.gain = allowed < this.gain ? allowed : this.gain + (Math.min(allowed, 1) - this.gain) * this.release;
      if (this.gain > allowed) this.gain = allowed;
      for (let c = 0; c < output.length; ++c) {
        output[c][i] = (input[c] || input[0])[i] * this.gain;
      }
    }
    return true;
  }
}

registerProcessor("quenby-music", MusicFeed);
registerProcessor("quenby-limiter", Limiter);
