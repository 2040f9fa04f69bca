/*
 * Carries the program's sound calls to the page's script, which holds the samples and does the
 * playing. Each effect is known on both sides by an integer id; here only the id, the volume and
 * the pan are kept. Samples are converted to planar floats once, when a buffer is created. Music
 * goes round the other way: the page asks for frames, the sequencer drives PageSynthesizer, and
 * that calls back into the page's synthesizer, which fills the module's memory.
 */
#include "web/web_audio.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/sound_mixer.h"

namespace quenby {

namespace {

// The page's audio side lives in web/page_audio.js as window.quenbyAudio.

// JavaScript of the page, laid out as JavaScript.
// clang-format off
EM_JS(void, audioCreateBuffer, (int id, int channels, int rate, const float* planar, int frames), {
    window.quenbyAudio.createBuffer(id, channels, rate, HEAPF32.subarray(planar >> 2, (planar >> 2) + channels * frames), frames);
});
EM_JS(void, audioDuplicateBuffer, (int id, int original), {
    window.quenbyAudio.duplicateBuffer(id, original);
});
EM_JS(void, audioReleaseBuffer, (int id), { window.quenbyAudio.releaseBuffer(id); });
EM_JS(int, audioIsPlaying, (int id), { return window.quenbyAudio.isPlaying(id) ? 1 : 0; });
EM_JS(void, audioPlay, (int id, float left, float right), { window.quenbyAudio.play(id, left, right); });
EM_JS(void, audioSetGains, (int id, float left, float right), {
    window.quenbyAudio.setGains(id, left, right);
});
EM_JS(void, audioSetMusicGain, (float gain), { window.quenbyAudio.setMusicGain(gain); });
EM_JS(void, audioSetEffectsGain, (float gain), { window.quenbyAudio.setEffectsGain(gain); });
EM_JS(void, audioSetPaused, (int paused), { window.quenbyAudio.setPaused(!!paused); });
EM_JS(void, audioSetSwitchedOff, (int off), { window.quenbyAudio.setSwitchedOff(!!off); });
EM_JS(void, synthMessage, (int status, int data1, int data2), {
    window.quenbyAudio.synthMessage(status, data1, data2);
});
EM_JS(void, synthAllNotesOff, (), { window.quenbyAudio.synthAllNotesOff(); });
EM_JS(int, synthSounding, (), { return window.quenbyAudio.synthSounding() ? 1 : 0; });
// HEAPF32 counts in floats, so the byte address is divided by 4: address 4096 is index 1024. The
// subarray is a view, not a copy, so what the page writes lands directly in "out".
EM_JS(void, synthRender, (float* out, int frames), {
    window.quenbyAudio.synthRender(HEAPF32.subarray(out >> 2, (out >> 2) + 2 * frames), frames);
});
// clang-format on

class WebSoundBuffer : public SoundBuffer {
public:
    explicit WebSoundBuffer(int id) : id_(id) {}
    ~WebSoundBuffer() override { audioReleaseBuffer(id_); }

    // Asked of the page at each call, since an effect ends there without telling the module.
    std::uint32_t status() const override { return audioIsPlaying(id_) ? kStatusPlaying : 0; }
    bool restore() override { return true; }
    // A value out of range is refused before anything changes, so the former volume stays in
    // force; setPan keeps the same rule.
    bool setVolume(std::int32_t volume) override {
        if (volume > kSoundVolumeMax || volume < kSoundVolumeMin) return false;
        volume_ = volume;
        updateGains();
        return true;
    }
    bool setPan(std::int32_t pan) override {
        if (pan < kSoundPanLeft || pan > kSoundPanRight) return false;
        pan_ = pan;
        updateGains();
        return true;
    }
    // Sends the gains along with the start, so a volume or pan set earlier holds from the first
    // sample.
    bool play() override {
        const StereoGains gains = stereoGains(volume_, pan_);
        audioPlay(id_, gains.left, gains.right);
        return true;
    }

    int id() const { return id_; }
    std::int32_t volume() const { return volume_; }
    std::int32_t pan() const { return pan_; }

private:
    // Volume and pan together make up the left and right gains, so a change of either sends both
    // again.
    void updateGains() {
        const StereoGains gains = stereoGains(volume_, pan_);
        audioSetGains(id_, gains.left, gains.right);
    }

    int id_;
    std::int32_t volume_ = kSoundVolumeMax;
    std::int32_t pan_ = 0;
};

}  // namespace

// Gives an empty vector for a format that cannot be played. The division drops an incomplete last
// block: 10 bytes of 16-bit stereo (blockAlign 4) make 2 frames, and 2 bytes are left out.
std::vector<float> planarSamples(const WaveFormat& format, std::span<const std::uint8_t> samples) {
    if (!format.isPlayablePcm()) return {};
    const std::size_t channels = format.channels;
    const std::size_t frames = samples.size() / format.blockAlign;
    std::vector<float> out(channels * frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::uint8_t* block = samples.data() + frame * format.blockAlign;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            float value;
            if (format.bitsPerSample == 8) {
                // 8-bit PCM is unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
                // about 0.992.
                value = (float(block[channel]) - 128.0f) / 128.0f;
            } else {
                const std::uint8_t* at = block + 2 * channel;
                // Low byte first; the cast to int16_t restores the sign, so the bytes 00 80 give
                // -32768 and thus -1.
                value = float(std::int16_t(at[0] | (at[1] << 8))) / 32768.0f;
            }
            out[channel * frames + frame] = value;
        }
    }
    return out;
}

WebSoundOutput::WebSoundOutput(std::uint32_t sampleRate)
    : sequencer_(std::make_unique<PageSynthesizer>(), sampleRate) {}

WebSoundOutput::~WebSoundOutput() = default;

std::unique_ptr<SoundBuffer> WebSoundOutput::createBuffer(const WaveFormat& format,
                                                          std::span<const std::uint8_t> samples) {
    std::vector<float> planar = planarSamples(format, samples);
    if (planar.empty()) return nullptr;
    const int id = nextBufferId_++;
    const int frames = int(planar.size() / format.channels);
    // The page gets a view of "planar", which is gone when this method returns, so the samples
    // must be taken during this call.
    audioCreateBuffer(id, format.channels, int(format.samplesPerSecond), planar.data(), frames);
    return std::make_unique<WebSoundBuffer>(id);
}

std::unique_ptr<SoundBuffer> WebSoundOutput::duplicateBuffer(const SoundBuffer& original) {
    auto* source = dynamic_cast<const WebSoundBuffer*>(&original);
    // Only a WebSoundBuffer has an id the page knows; any other kind of buffer cannot be
    // duplicated.
    if (!source) return nullptr;
    const int id = nextBufferId_++;
    audioDuplicateBuffer(id, source->id());
    auto copy = std::make_unique<WebSoundBuffer>(id);
    // A new WebSoundBuffer starts at full volume and centred, so the original's settings are
    // carried over; later changes to one leave the other alone.
    copy->setVolume(source->volume());
    copy->setPan(source->pan());
    return copy;
}

void WebSoundOutput::setMusicGain(float gain) {
    audioSetMusicGain(gain);
}

void WebSoundOutput::setEffectsGain(float gain) {
    audioSetEffectsGain(gain);
}

void WebSoundOutput::setPaused(bool paused) {
    audioSetPaused(paused);
}

bool WebSoundOutput::setSwitchedOff(bool off) {
    audioSetSwitchedOff(off);
    return true;
}

const float* WebSoundOutput::renderMusic(std::size_t frames) {
    // Two floats per frame. Resizing may move the storage, which is why an earlier pointer ends
    // with the next call.
    music_.resize(2 * frames);
    sequencer_.render(music_.data(), frames);
    return music_.data();
}

void PageSynthesizer::shortMessage(std::uint32_t message) {
    // The message is packed with the status in the lowest byte and the data bytes above it:
    // 0x7F3C90 is split into 0x90, 60 and 127.
    synthMessage(int(message & 0xFF), int((message >> 8) & 0x7F), int((message >> 16) & 0x7F));
}

void PageSynthesizer::allNotesOff() {
    synthAllNotesOff();
}

void PageSynthesizer::render(float* out, std::size_t frames) {
    synthRender(out, int(frames));
}

bool PageSynthesizer::sounding() const {
    return synthSounding() != 0;
}

}  // namespace quenby
