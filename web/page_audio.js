// The page's sound: the effects as Web Audio buffers, each play a buffer
// source through a gain per side, and the music from the game's MIDI
// sequencer (in the module), which plays its events on js-synthesizer
// (FluidSynth compiled for the web) and is pulled by a script processor.
// Music and effects have a gain each (the player's volumes) and meet in one
// master gain, which an analyser watches.
"use strict";

window.quenbyAudio = (() => {
  const context = new AudioContext();
  const master = context.createGain();
  const musicGain = context.createGain();
  const effectsGain = context.createGain();
  musicGain.connect(master);
  effectsGain.connect(master);
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  master.connect(analyser);
  analyser.connect(context.destination);

  const buffers = new Map();
  let synth = null;
  let synthReady = false;
  let module = null;
  let canRender = () => false;
  let left = new Float32Array(0);
  let right = new Float32Array(0);

  const music = context.createScriptProcessor(2048, 0, 2);
  music.onaudioprocess = (event) => {
    const outL = event.outputBuffer.getChannelData(0);
    const outR = event.outputBuffer.getChannelData(1);
    if (!synthReady || !module || !canRender()) {
      outL.fill(0);
      outR.fill(0);
      return;
    }
    const frames = outL.length;
    const at = module._quenby_render_music(frames) >> 2;
    const samples = module.HEAPF32;
    for (let i = 0; i < frames; ++i) {
      outL[i] = samples[at + 2 * i];
      outR[i] = samples[at + 2 * i + 1];
    }
  };
  music.connect(musicGain);

  // The soundfont loads while the page starts; the tunes sound once it is
  // in and the player has pressed a key or clicked (the browser's rule).
  // FluidSynth's own log stays quiet, as on the desktop.
  const synthLoaded = JSSynth.waitForReady()
    .then(() => {
      JSSynth.disableLogging(JSSynth.LogLevel.Panic);
      return fetch("TimGM6mb.sf2");
    })
    .then((answer) => {
      if (!answer.ok) throw new Error("soundfont: HTTP " + answer.status);
      return answer.arrayBuffer();
    })
    .then((bytes) => {
      synth = new JSSynth.Synthesizer();
      synth.init(context.sampleRate);
      return synth.loadSFont(bytes);
    })
    .then(() => { synthReady = true; });

  function connectSides(entry, source) {
    const merger = context.createChannelMerger(2);
    entry.gains = [context.createGain(), context.createGain()];
    entry.gains[0].gain.value = entry.left;
    entry.gains[1].gain.value = entry.right;
    if (entry.buffer.numberOfChannels === 1) {
      source.connect(entry.gains[0]);
      source.connect(entry.gains[1]);
    } else {
      const splitter = context.createChannelSplitter(2);
      source.connect(splitter);
      splitter.connect(entry.gains[0], 0);
      splitter.connect(entry.gains[1], 1);
    }
    entry.gains[0].connect(merger, 0, 0);
    entry.gains[1].connect(merger, 0, 1);
    merger.connect(effectsGain);
  }

  return {
    context,
    analyser,
    synthLoaded,
    get synthReady() { return synthReady; },

    attach(loadedModule, renderAllowed) {
      module = loadedModule;
      canRender = renderAllowed;
    },
    start() {
      if (context.state !== "running") context.resume();
    },
    suspend() { context.suspend(); },
    setPaused(paused) {
      if (paused) context.suspend(); else context.resume();
    },
    // Volumes glide to their new gain over some 20 ms, so they do not click.
    setMusicGain(gain) { musicGain.gain.setTargetAtTime(gain, context.currentTime, 0.02); },
    setEffectsGain(gain) { effectsGain.gain.setTargetAtTime(gain, context.currentTime, 0.02); },

    createBuffer(id, channels, rate, planar, frames) {
      const buffer = context.createBuffer(channels, Math.max(frames, 1), rate);
      for (let c = 0; c < channels; ++c) {
        buffer.copyToChannel(planar.slice(c * frames, (c + 1) * frames), c);
      }
      buffers.set(id, { buffer, left: 1, right: 1, source: null, gains: null });
    },
    duplicateBuffer(id, original) {
      const from = buffers.get(original);
      if (from) buffers.set(id, { buffer: from.buffer, left: 1, right: 1, source: null, gains: null });
    },
    releaseBuffer(id) {
      const entry = buffers.get(id);
      if (entry && entry.source) entry.source.stop();
      buffers.delete(id);
    },
    isPlaying(id) {
      const entry = buffers.get(id);
      return !!(entry && entry.source);
    },
    // A buffer that is still playing carries on.
    play(id, leftGain, rightGain) {
      const entry = buffers.get(id);
      if (!entry || entry.source) return;
      entry.left = leftGain;
      entry.right = rightGain;
      const source = context.createBufferSource();
      source.buffer = entry.buffer;
      connectSides(entry, source);
      source.onended = () => {
        if (entry.source === source) {
          entry.source = null;
          entry.gains = null;
        }
      };
      entry.source = source;
      source.start();
    },
    setGains(id, leftGain, rightGain) {
      const entry = buffers.get(id);
      if (!entry) return;
      entry.left = leftGain;
      entry.right = rightGain;
      if (entry.gains) {
        entry.gains[0].gain.value = leftGain;
        entry.gains[1].gain.value = rightGain;
      }
    },

    synthMessage(status, data1, data2) {
      if (!synthReady) return;
      const channel = status & 15;
      switch (status & 0xf0) {
        case 0x80: synth.midiNoteOff(channel, data1); break;
        case 0x90: synth.midiNoteOn(channel, data1, data2); break;
        case 0xa0: synth.midiKeyPressure(channel, data1, data2); break;
        case 0xb0: synth.midiControl(channel, data1, data2); break;
        case 0xc0: synth.midiProgramChange(channel, data1); break;
        case 0xd0: synth.midiChannelPressure(channel, data1); break;
        case 0xe0: synth.midiPitchBend(channel, data1 | (data2 << 7)); break;
        default: break;
      }
    },
    synthSounding() {
      return synthReady && synth.isPlaying();
    },
    synthAllNotesOff() {
      if (synthReady) synth.midiAllNotesOff();
    },
    synthRender(out, frames) {
      if (!synthReady) {
        out.fill(0);
        return;
      }
      if (left.length !== frames) {
        left = new Float32Array(frames);
        right = new Float32Array(frames);
      }
      synth.render([left, right]);
      for (let i = 0; i < frames; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
      }
    },

    // The loudest sample the output carries now (for the page's tests).
    peak() {
      const samples = new Float32Array(analyser.fftSize);
      analyser.getFloatTimeDomainData(samples);
      let peak = 0;
      for (const s of samples) peak = Math.max(peak, Math.abs(s));
      return peak;
    },
  };
})();
