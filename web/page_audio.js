// The page's sound: the effects as Web Audio buffers, each play a buffer
// source through a gain per side, and the music from the game's MIDI
// sequencer (in the module), which plays its events on js-synthesizer
// (FluidSynth compiled for the web); the page renders its blocks when the
// music processor of page_audio_worklet.js asks for them. Music and effects
// have a gain each (the player's volumes) and meet in one master gain, then
// a limiter that keeps the sum within full scale, which an analyser
// watches. The context runs only while something may sound: after the
// player's first key or click (the browser's rule), and not while the game
// is paused, its tab hidden, or music and effects both switched off.
"use strict";

window.quenbyAudio = (() => {
  // The desktop's device buffer, 1024 frames at 44.1 kHz: the same latency,
  // and fewer than half the wake-ups of the browser's default.
  const context = new AudioContext({ latencyHint: 1024 / 44100 });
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
  let synthReadyAt = null; // when it became ready, for the benchmark
  let module = null;
  let canRender = () => false;
  let left = new Float32Array(0);
  let right = new Float32Array(0);

  // What holds the context: the first gesture not yet seen, the game's
  // pause, a hidden tab or an ended game, the sound switched off.
  const state = { unlocked: false, paused: false, hidden: false, ended: false, switchedOff: false };
  function apply() {
    const run = state.unlocked && !state.paused && !state.hidden && !state.ended && !state.switchedOff;
    if (run) context.resume(); else context.suspend();
  }

  // The processors: the limiter goes between the master gain and the
  // analyser, the music node feeds the music gain.
  const processorsReady = context.audioWorklet.addModule("page_audio_worklet.js").then(() => {
    const limiter = new AudioWorkletNode(context, "quenby-limiter", { outputChannelCount: [2] });
    master.disconnect();
    master.connect(limiter);
    limiter.connect(analyser);
    const music = new AudioWorkletNode(context, "quenby-music",
                                       { numberOfInputs: 0, outputChannelCount: [2] });
    music.port.onmessage = (event) => {
      const frames = event.data;
      const block = new Float32Array(2 * frames);
      if (synthReady && module && canRender()) {
        const at = module._quenby_render_music(frames) >> 2;
        block.set(module.HEAPF32.subarray(at, at + 2 * frames));
      }
      music.port.postMessage(block, [block.buffer]);
    };
    music.connect(musicGain);
  });

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error("could not load " + src));
      document.head.appendChild(script);
    });
  }

  // The synthesizer and the tunes' soundfont load once the game runs, so
  // that they do not share the line with the game's own files. FluidSynth's
  // own log stays quiet, as on the desktop.
  let synthLoaded = null;
  function loadSynth() {
    if (synthLoaded) return synthLoaded;
    const soundfont = fetch("tunes.sf2").then((answer) => {
      if (!answer.ok) throw new Error("soundfont: HTTP " + answer.status);
      return answer.arrayBuffer();
    });
    synthLoaded = loadScript("libfluidsynth.js")
      .then(() => loadScript("js-synthesizer.js"))
      .then(() => JSSynth.waitForReady())
      .then(() => {
        JSSynth.disableLogging(JSSynth.LogLevel.Panic);
        return soundfont;
      })
      .then((bytes) => {
        synth = new JSSynth.Synthesizer();
        synth.init(context.sampleRate);
        return synth.loadSFont(bytes);
      })
      .then(() => processorsReady)
      .then(() => {
        synthReady = true;
        synthReadyAt = performance.now();
      });
    return synthLoaded;
  }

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
    master,
    processorsReady,
    loadSynth,
    get synthReady() { return synthReady; },
    get synthReadyAt() { return synthReadyAt; },

    attach(loadedModule, renderAllowed) {
      module = loadedModule;
      canRender = renderAllowed;
    },
    // A key or click: the context may run from now on.
    start() {
      state.unlocked = true;
      apply();
    },
    setHidden(hidden) {
      state.hidden = hidden;
      apply();
    },
    end() {
      state.ended = true;
      apply();
    },
    setPaused(paused) {
      state.paused = paused;
      apply();
    },
    setSwitchedOff(off) {
      state.switchedOff = off;
      apply();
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
