/*
 * Renders an AudioEngine directly, block by block, and measures what comes out: length, frequency,
 * peak, silence and steps between frames. Effects enter as wave bytes through createBuffer and are
 * converted to the engine's rate; music enters through the synthesizer given to the constructor,
 * which may be null. VoiceSynth takes the synthesizer's place where a test needs an exact level.
 * Two tests change global state, the shared sound device or the module resources, and put it back
 * at their end.
 */
#include "platform/sdl/audio_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/music_player.h"
#include "audio/wave_file.h"
#include "audio_signal.h"
#include "platform/embedded_resources.h"
#include "support/audio_fixtures.h"

namespace quenby {
namespace {

using testing::Bytes;
using testing::pcmFormat;

// Held as a double so that dividing frame counts by it keeps the fraction of a second.
constexpr double kRate = AudioEngine::kSampleRate;

// Writes the low byte first, as wave data has it. The sample becomes unsigned before the shift, so
// -2, or 0xFFFE, gives FE FF.
Bytes littleEndian(const std::vector<std::int16_t>& samples) {
    Bytes out;
    for (std::int16_t s : samples) {
        out.push_back(std::uint8_t(s));
        out.push_back(std::uint8_t(std::uint16_t(s) >> 8));
    }
    return out;
}

// Asks for at most 1024 frames at a time, the last block being shorter: 2500 frames become 1024,
// 1024 and 452.
std::vector<float> render(AudioEngine& engine, std::size_t frames) {
    std::vector<float> out(2 * frames);
    for (std::size_t at = 0; at < frames; at += 1024) {
        engine.render(out.data() + 2 * at, std::min<std::size_t>(1024, frames - at));
    }
    return out;
}

// A synthesizer that writes the level the test sets on both sides, and
// says it has a voice sounding when the test sets one.
class VoiceSynth : public MidiSynth {
public:
    explicit VoiceSynth(float level = 0.0f) : level(level) {}
    void shortMessage(std::uint32_t) override {}
    void allNotesOff() override {}
    void render(float* out, std::size_t frames) override {
        // Overwrites the block instead of adding to it, so the music level is exactly the one set,
        // whatever the block held.
        std::fill(out, out + 2 * frames, level);
    }
    // Independent of the level, which lets a test have a silent voice or a sound without a voice.
    bool sounding() const override { return voice; }

    bool voice = false;
    float level = 0.0f;
};

TEST(AudioEngine, IsIdleOnlyAfterAQuarterSecondWithNothingSounding) {
    auto owned = std::make_unique<VoiceSynth>();
    // The engine owns the synthesizer after the move; the reference lets the test go on changing
    // it.
    VoiceSynth& synth = *owned;
    AudioEngine engine(std::move(owned));
    int activity = 0;
    engine.setActivityListener([&activity] { ++activity; });
    const std::size_t quarter = std::size_t(kRate) / 4;
    EXPECT_FALSE(engine.idle());
    // Stops one block short of the quarter second, so that the next block is the one that
    // completes it.
    render(engine, quarter - 1024);
    EXPECT_FALSE(engine.idle());
    render(engine, 1024);
    EXPECT_TRUE(engine.idle());

    struct Case {
        const char* name;
        bool voice;
        float level;
    };
    // A voice, even an inaudible one, and an audible output without a
    // voice (a reverb's tail) each keep the engine awake.
    for (Case c : {Case{"voice", true, 0.0f}, Case{"tail", false, 0.01f}}) {
        synth.voice = c.voice;
        synth.level = c.level;
        render(engine, 1024);
        EXPECT_FALSE(engine.idle()) << c.name;
        synth.voice = false;
        synth.level = 0.0f;
        // The quiet time starts over after each sound, so a whole quarter second is needed again.
        render(engine, quarter);
        EXPECT_TRUE(engine.idle()) << c.name;
    }

    // An effect wakes the listener when it starts and keeps the engine
    // awake until it has played.
    std::vector<std::int16_t> tone = testing::sine(44100, 441.0, 4410, 0.5);
    auto buffer = engine.createBuffer(pcmFormat(1, 44100, 16), littleEndian(tone));
    ASSERT_TRUE(buffer);
    buffer->play();
    EXPECT_EQ(activity, 1);
    render(engine, 1024);
    EXPECT_FALSE(engine.idle());
    // Covers the rest of the tone and then a full quarter second of silence.
    render(engine, 4410 + quarter);
    EXPECT_TRUE(engine.idle());

    // So does a stream given a buffer and started.
    auto stream = engine.midiDevice()->openStream(nullptr);
    ASSERT_TRUE(stream);
    // The message packs a note-on: 0x90 in the low byte, note 60 in the next and velocity 0x64
    // above it, together 0x643C90.
    std::vector<MidiEvent> events{{44100, 0, 0x640090u | 60u << 8}};
    MidiBuffer midi;
    midi.data = events.data();
    midi.bufferLength = midi.bytesRecorded = std::uint32_t(sizeof(MidiEvent));
    ASSERT_TRUE(stream->prepare(midi));
    ASSERT_TRUE(stream->send(midi));
    ASSERT_TRUE(stream->restart());
    // The effect accounted for one call; the stream's part adds two more.
    EXPECT_EQ(activity, 3);
    // Longer than the quarter second that otherwise leads to idle, so it is the waiting event that
    // keeps the engine awake.
    render(engine, quarter + 1024);
    EXPECT_FALSE(engine.idle()) << "a queued event a second away";
    // The events and the MIDI buffer pointing at them are destroyed before the stream, so it is
    // stopped while they still exist.
    stream->stop();
}

TEST(AudioEngine, EffectsAreConvertedToTheOutputRate) {
    struct Case {
        const char* name;
        WaveFormat format;
        Bytes samples;
        std::size_t sourceFrames;
    };
    std::vector<std::int16_t> tone22 = testing::sine(22050, 441.0, 11025, 0.5);
    std::vector<std::int16_t> tone11 = testing::sine(11025, 441.0, 2756, 0.5);
    Bytes tone8;
    // 8-bit wave samples are unsigned with silence at 128, so a sample of 16384 becomes 128 + 64 =
    // 192.
    for (std::int16_t s : tone11) tone8.push_back(std::uint8_t(128 + s / 256));
    std::vector<Case> cases{
        {"22050 Hz 16-bit", pcmFormat(1, 22050, 16), littleEndian(tone22), 11025},
        {"11025 Hz 16-bit", pcmFormat(1, 11025, 16), littleEndian(tone11), 2756},
        {"11025 Hz 8-bit", pcmFormat(1, 11025, 8), tone8, 2756},
    };
    for (const Case& c : cases) {
        AudioEngine engine(nullptr);
        auto buffer = engine.createBuffer(c.format, c.samples);
        ASSERT_TRUE(buffer) << c.name;
        buffer->play();
        std::vector<float> out = render(engine, 30000);
        auto span = testing::soundingSpan(out, 0.05f);
        ASSERT_TRUE(span) << c.name;
        // Both ends of the span are sounding frames, hence the + 1. The threshold of 0.05 trims
        // about 0.04 ms from the start of a 0.5 sine at 441 Hz, far less than the 2 ms allowed
        // below.
        double seconds = double(span->last - span->first + 1) / kRate;
        double expected = double(c.sourceFrames) / c.format.samplesPerSecond;
        EXPECT_NEAR(seconds, expected, 0.002) << c.name;
        // Length and pitch together catch a wrong conversion: samples read too fast would give a
        // shorter and higher tone.
        EXPECT_NEAR(testing::frequencyOf(out, *span, kRate), 441.0, 2.0) << c.name;
        EXPECT_NEAR(testing::peakOf(out), 0.5f, 0.02f) << c.name;
        // Mono plays on both sides alike.
        for (std::size_t f = span->first; f <= span->last; ++f) {
            ASSERT_EQ(out[2 * f], out[2 * f + 1]) << c.name;
        }
    }
}

TEST(AudioEngine, StereoEffectsKeepTheirSides) {
    std::vector<std::int16_t> tone = testing::sine(44100, 441.0, 4410, 0.5);
    Bytes interleaved;
    for (std::int16_t s : tone) {
        // The right sample is exactly 0 in each frame, so the slightest leak from the left breaks
        // the equality at the end.
        Bytes frame = littleEndian({s, std::int16_t(0)});
        interleaved.insert(interleaved.end(), frame.begin(), frame.end());
    }
    AudioEngine engine(nullptr);
    auto buffer = engine.createBuffer(pcmFormat(2, 44100, 16), interleaved);
    ASSERT_TRUE(buffer);
    buffer->play();
    std::vector<float> out = render(engine, 5000);
    float right = 0.0f;
    for (std::size_t f = 0; f < 5000; ++f) right = std::fmax(right, std::fabs(out[2 * f + 1]));
    EXPECT_NEAR(testing::peakOf(out), 0.5f, 0.01f);
    EXPECT_EQ(right, 0.0f);
}

TEST(AudioEngine, APauseIsSilentAndTheMusicAndEffectsGoOnFromWhereTheyStood) {
    std::vector<std::int16_t> tone = testing::sine(44100, 441.0, 44100, 0.5);
    // Two engines get the same synthesizer, effect and tune and differ just in the pause, which
    // allows comparing their output sample for sample.
    auto straight = std::make_unique<AudioEngine>(makeSynthesizer());
    auto paused = std::make_unique<AudioEngine>(makeSynthesizer());
    ASSERT_TRUE(straight->midiDevice() && paused->midiDevice());
    auto first = straight->createBuffer(pcmFormat(1, 44100, 16), littleEndian(tone));
    auto second = paused->createBuffer(pcmFormat(1, 44100, 16), littleEndian(tone));
    ASSERT_TRUE(first && second);
    MusicPlayer straightTune(*straight->midiDevice()), pausedTune(*paused->midiDevice());
    Bytes tune = testing::midiFile(96, {testing::noteTrack(64, 24)});
    straightTune.load(tune);
    pausedTune.load(tune);
    straightTune.play();
    pausedTune.play();
    first->play();
    second->play();

    std::vector<float> before = render(*straight, 8192);
    // Equality before the pause is the baseline: without it a difference afterwards would prove
    // nothing.
    EXPECT_EQ(render(*paused, 8192), before);
    paused->setPaused(true);
    std::vector<float> silent = render(*paused, 44100);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));
    paused->setPaused(false);
    std::vector<float> after = render(*paused, 8192);
    // Had the effect or the tune moved on during the pause, this engine would now be 44100 frames
    // ahead of the other.
    EXPECT_EQ(after, render(*straight, 8192));
    // Two silent outputs would be equal too, so the sound itself is checked.
    EXPECT_GT(testing::peakOf(after), 0.05f);
}

TEST(AudioEngine, UnplayableFormatsMakeNoBuffer) {
    Bytes samples(400, 0);
    WaveFormat wrongAlign = pcmFormat(1, 22050, 16);
    wrongAlign.blockAlign = 4;
    WaveFormat compressed = pcmFormat(1, 22050, 16);
    compressed.formatTag = 2;
    // In order: 24 bits, three channels, a rate too low, a rate too high, a block of 4 bytes where
    // mono 16-bit needs 2, a format tag other than 1 and a default format.
    for (WaveFormat format :
         {pcmFormat(1, 22050, 24), pcmFormat(3, 22050, 16), pcmFormat(1, 1000, 16),
          pcmFormat(1, 400000, 8), wrongAlign, compressed, WaveFormat{}}) {
        AudioEngine engine(nullptr);
        EXPECT_FALSE(engine.createBuffer(format, samples))
            << format.channels << "/" << format.samplesPerSecond << "/" << format.bitsPerSample;
    }
}

TEST(AudioEngine, TheSumIsClipped) {
    std::vector<std::int16_t> loud(1000, 26214);  // 0.8
    AudioEngine engine(nullptr);
    auto one = engine.createBuffer(pcmFormat(1, 44100, 16), littleEndian(loud));
    // The duplicate starts at the same frame as the first, so the two add up to about 1.6, which
    // has to be limited to 1.0.
    auto two = engine.duplicateBuffer(*one);
    ASSERT_TRUE(one && two);
    one->play();
    two->play();
    std::vector<float> out = render(engine, 100);
    for (float sample : out) ASSERT_EQ(sample, 1.0f);
}

TEST(AudioEngine, WithoutASynthesizerThePlayerFails) {
    soundDevice().attach(std::make_unique<AudioEngine>(nullptr));
    EXPECT_EQ(soundDevice().output()->midiDevice(), nullptr);
    MusicPlayer player;
    player.load(testing::midiFile(96, {testing::noteTrack(2, 96)}));
    // Loading needs no MIDI device; its absence shows when play is called.
    ASSERT_EQ(player.state(), MusicPlayer::State::Ready);
    player.play();
    EXPECT_EQ(player.state(), MusicPlayer::State::Failed);
    // The device is shared by the whole program, so the engine is taken off it again.
    soundDevice().release();
}

TEST(AudioEngine, TheGameEffectsLoadAtTheirFormats) {
    setModuleResources(&embeddedResources());
    struct Effect {
        int id;
        std::uint32_t rate;
        int bits;
    };
    AudioEngine engine(nullptr);
    for (Effect e : {Effect{397, 22050, 16}, Effect{398, 22050, 16}, Effect{399, 11025, 8},
                     Effect{400, 11025, 16}, Effect{401, 11025, 8}, Effect{402, 22050, 16},
                     Effect{406, 22050, 16}}) {
        auto bytes = moduleResources().find(ResourceType::Wave, e.id);
        ASSERT_TRUE(bytes) << e.id;
        auto wave = findWaveData(*bytes);
        ASSERT_TRUE(wave) << e.id;
        EXPECT_EQ(wave->format.channels, 1) << e.id;
        EXPECT_EQ(wave->format.samplesPerSecond, e.rate) << e.id;
        EXPECT_EQ(wave->format.bitsPerSample, e.bits) << e.id;
        auto buffer = engine.createBuffer(wave->format, wave->samples);
        ASSERT_TRUE(buffer) << e.id;
        buffer->play();
        std::vector<float> out = render(engine, 44100);
        EXPECT_GT(testing::peakOf(out), 0.05f) << e.id;
        // An effect longer than the rendered 44100 frames would otherwise sound on into the next
        // one's peak.
        buffer.reset();
    }
    // Takes the embedded set out of the global again for the tests that follow.
    setModuleResources(nullptr);
}

TEST(AudioEngine, TheMusicGainRampsTheSynthesizerWithoutAClickAndLeavesTheEffects) {
    // A constant 0.5 from the synthesizer makes the output half the music gain, so the ramp can be
    // read straight from the samples.
    AudioEngine engine(std::make_unique<VoiceSynth>(0.5f));
    std::vector<float> full = render(engine, 2048);
    EXPECT_FLOAT_EQ(full.back(), 0.5f);
    engine.setMusicGain(0.0f);
    std::vector<float> out = render(engine, 4096);
    const std::size_t ramp = gainRampFrames(AudioEngine::kSampleRate);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    for (std::size_t f = 1; f < 4096; ++f) {
        // Compares the left samples of neighbouring frames. The fall from 0.5 to 0 is spread over
        // ramp frames, so one step is 0.5 / ramp, plus a little for rounding.
        ASSERT_LE(std::fabs(out[2 * f] - out[2 * f - 2]), 0.5f / float(ramp) * 1.001f) << f;
    }
    // Halfway through a linear ramp the gain is 0.5, giving 0.25; at frame ramp it is exactly 0.
    EXPECT_NEAR(out[2 * (ramp / 2)], 0.25f, 0.001f);
    EXPECT_EQ(out[2 * ramp], 0.0f);
    EXPECT_EQ(out.back(), 0.0f);

    // The effects keep their own gain.
    std::vector<std::int16_t> tone = testing::sine(44100, 441.0, 4410, 0.5);
    auto buffer = engine.createBuffer(pcmFormat(1, 44100, 16), littleEndian(tone));
    ASSERT_TRUE(buffer);
    buffer->play();
    // The music gain is still 0 here, so the full 0.5 peak comes from the effect alone.
    EXPECT_NEAR(testing::peakOf(render(engine, 4410)), 0.5f, 0.02f);
}

}  // namespace
}  // namespace quenby
