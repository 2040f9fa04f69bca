/*
 * Converts PCM effects to stereo floats once, then renders each block as music first, effects
 * added on top and the sum clamped. createBuffer hands the converted samples to the mixer, which
 * render draws from later. While rendering, the engine counts quiet frames for idle(). The
 * activity listener is kept here as well as passed on, so that a sequencer made later gets it too.
 */
#include "platform/sdl/audio_engine.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/sdl/fluid_synthesizer.h"
#include "platform/sdl/soundfont_lookup.h"

namespace quenby {

namespace {

// Silence put in after an effect's samples: the resampler of this SDL
// version holds back about 512 input frames that a flush does not give out.
constexpr std::size_t kTrailingFrames = 1024;

// The effect's samples as interleaved stereo floats at the engine's rate.
StereoSamples convert(const WaveFormat& format, std::span<const std::uint8_t> samples) {
    SDL_AudioFormat from = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    SDL_AudioStream* stream =
        SDL_NewAudioStream(from, std::uint8_t(format.channels), int(format.samplesPerSecond),
                           AUDIO_F32SYS, 2, int(AudioEngine::kSampleRate));
    if (!stream) return nullptr;
    // Whole frames only: with a blockAlign of 4, 10 bytes give 2 frames and the last 2 bytes are
    // dropped.
    std::size_t frames = samples.size() / format.blockAlign;
    // Unsigned 8-bit samples are centred on 0x80; zero bytes there would be a full negative swing,
    // not silence.
    std::vector<std::uint8_t> silence(kTrailingFrames * format.blockAlign,
                                      format.bitsPerSample == 8 ? 0x80 : 0x00);
    bool ok = (frames == 0 ||
               SDL_AudioStreamPut(stream, samples.data(), int(frames * format.blockAlign)) == 0) &&
              SDL_AudioStreamPut(stream, silence.data(), int(silence.size())) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    auto converted = std::make_shared<std::vector<float>>();
    if (ok) {
        // Rounded up: 100 frames at 48000 Hz are 91.875 at 44100, so 92 are wanted. The product
        // needs 64 bits from about 97,400 frames on.
        std::uint64_t wanted =
            (std::uint64_t(frames) * AudioEngine::kSampleRate + format.samplesPerSecond - 1) /
            format.samplesPerSecond;
        std::size_t available = std::size_t(SDL_AudioStreamAvailable(stream)) / sizeof(float) / 2;
        // Cutting at the wanted length drops what the padding silence produced.
        converted->resize(2 * std::min<std::size_t>(available, std::size_t(wanted)));
        int bytes = int(converted->size() * sizeof(float));
        // An effect without samples skips the read and gives an empty buffer, not a failure.
        ok = bytes == 0 || SDL_AudioStreamGet(stream, converted->data(), bytes) == bytes;
    }
    SDL_FreeAudioStream(stream);
    return ok ? converted : nullptr;
}

}  // namespace

AudioEngine::AudioEngine(std::unique_ptr<MidiSynth> synth) {
    setSynth(std::move(synth));
}

void AudioEngine::setSynth(std::unique_ptr<MidiSynth> synth) {
    if (!synth) return;
    // This destroys any earlier sequencer, so pointers handed out by midiDevice() or sequencer()
    // would dangle.
    sequencer_ = std::make_unique<MidiSequencer>(std::move(synth), kSampleRate);
    sequencer_->setActivityListener(onActivity_);
}

void AudioEngine::setActivityListener(std::function<void()> listener) {
    onActivity_ = std::move(listener);
    mixer_.setActivityListener(onActivity_);
    if (sequencer_) sequencer_->setActivityListener(onActivity_);
}

AudioEngine::~AudioEngine() = default;

std::unique_ptr<SoundBuffer> AudioEngine::createBuffer(const WaveFormat& format,
                                                       std::span<const std::uint8_t> samples) {
    if (!format.isPlayablePcm()) return nullptr;
    StereoSamples converted = convert(format, samples);
    return converted ? mixer_.createBuffer(std::move(converted)) : nullptr;
}

std::unique_ptr<SoundBuffer> AudioEngine::duplicateBuffer(const SoundBuffer& original) {
    return mixer_.duplicateBuffer(original);
}

void AudioEngine::setPaused(bool paused) {
    // The exchange returns the old state, so only a real change from paused to running calls the
    // listener; a repeated false does nothing.
    bool was = paused_.exchange(paused);
    if (was && !paused && onActivity_) onActivity_();
}

void AudioEngine::render(float* out, std::size_t frames) {
    // Paused: silence, and neither the music nor the effects move on.
    if (paused_.load()) {
        std::memset(out, 0, frames * 2 * sizeof(float));
        quietFrames_ += frames;
        return;
    }
    if (sequencer_) {
        sequencer_->render(out, frames);
        // Applied before the effects are mixed in, so this gain scales the music alone.
        musicGain_.apply(out, frames);
    } else {
        std::memset(out, 0, frames * 2 * sizeof(float));
    }
    mixer_.mixInto(out, frames);
    // About -80 dB: what a reverb tail has faded to when it is no longer heard.
    constexpr float kInaudible = 1e-4f;
    bool audible = false;
    for (std::size_t i = 0; i < frames * 2; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
        audible = audible || std::fabs(out[i]) >= kInaudible;
    }
    // An effect or a stream in a silent passage still counts as activity, or the engine could go
    // idle in the middle of it.
    bool more = mixer_.playingCount() > 0 || (sequencer_ && sequencer_->sounding());
    // One audible sample restarts the count; idle() needs 11025 quiet frames in a row.
    quietFrames_ = audible || more ? 0 : quietFrames_ + frames;
}

std::unique_ptr<AudioEngine> makeAudioEngine() {
    return std::make_unique<AudioEngine>(makeSynthesizer());
}

std::unique_ptr<MidiSynth> makeSynthesizer(const std::optional<std::set<int>>& programs) {
    // Both messages share this flag, so whichever comes first is the only one printed.
    static bool told = false;
    auto say = [](const std::string& text) {
        if (told) return;
        told = true;
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    std::unique_ptr<MidiSynth> synth;
    if (auto soundfont = findSoundfont(currentSoundfontPlaces())) {
        synth = FluidSynthesizer::create(*soundfont, AudioEngine::kSampleRate, programs);
        if (!synth) say("quenby: cannot load the soundfont " + *soundfont + "; the music is off");
    } else {
        say("quenby: no General MIDI soundfont found (set QUENBY_SOUNDFONT); the music is off");
    }
    return synth;
}

}  // namespace quenby
