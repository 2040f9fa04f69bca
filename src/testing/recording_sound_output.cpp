/*
 * Wraps the buffers of a SoundMixer so that calls on them are logged before or after being passed
 * on. createBuffer converts PCM to stereo floats, and both it and duplicateBuffer pass the mixer's
 * buffer through wrap, which gives it an index. That index ties together the log entries, the
 * simulated state in the Recorder and the test's setters. Time is the number of frames rendered,
 * so it moves only when render is called.
 */
#include "testing/recording_sound_output.h"

#include "platform/sound_mixer.h"

namespace quenby {

struct RecordingSoundOutput::Recorder {
    struct State {
        bool lost = false;
        bool restoreFails = false;
    };

    std::vector<Call> calls;
    // One entry per wrapped buffer, at the buffer's index. Entries are not removed when a buffer
    // dies, so indexes are not reused.
    std::vector<State> states;
    std::uint64_t frame = 0;

    void record(int buffer, Op op, std::int64_t value) {
        calls.push_back(Call{buffer, op, value, frame});
    }
};

class RecordingSoundOutput::Buffer : public SoundBuffer {
public:
    Buffer(std::shared_ptr<Recorder> recorder, int index, std::unique_ptr<SoundBuffer> inner)
        : recorder_(std::move(recorder)), index_(index), inner_(std::move(inner)) {}

    std::uint32_t status() const override {
        std::uint32_t status = inner_->status();
        // The loss is simulated: the flag is added to the mixer's own status, and the log holds
        // the combined value.
        if (state().lost) status |= kStatusBufferLost;
        recorder_->record(index_, Op::Status, status);
        return status;
    }

    // Clears only the simulated loss and does not involve the mixer's buffer. While restoreFails
    // is set, the buffer stays lost.
    bool restore() override {
        bool ok = !state().restoreFails;
        if (ok) state().lost = false;
        recorder_->record(index_, Op::Restore, ok);
        return ok;
    }

    bool setVolume(std::int32_t volume) override {
        recorder_->record(index_, Op::SetVolume, volume);
        return inner_->setVolume(volume);
    }

    bool setPan(std::int32_t pan) override {
        recorder_->record(index_, Op::SetPan, pan);
        return inner_->setPan(pan);
    }

    bool play() override {
        recorder_->record(index_, Op::Play, 0);
        return inner_->play();
    }

    int index() const { return index_; }
    const SoundBuffer& inner() const { return *inner_; }

private:
    // Looked up on each use, since adding a buffer may move the vector's elements and leave a
    // stored reference dangling.
    Recorder::State& state() const { return recorder_->states[std::size_t(index_)]; }

    std::shared_ptr<Recorder> recorder_;
    int index_;
    std::unique_ptr<SoundBuffer> inner_;
};

RecordingSoundOutput::RecordingSoundOutput(std::uint32_t sampleRate)
    : sampleRate_(sampleRate),
      mixer_(std::make_unique<SoundMixer>(gainRampFrames(sampleRate))),
      recorder_(std::make_shared<Recorder>()) {}

RecordingSoundOutput::~RecordingSoundOutput() = default;

std::unique_ptr<SoundBuffer> RecordingSoundOutput::wrap(std::unique_ptr<SoundBuffer> inner) {
    // The size before the new entry is added, so the first buffer gets 0.
    int index = int(recorder_->states.size());
    recorder_->states.emplace_back();
    return std::make_unique<Buffer>(recorder_, index, std::move(inner));
}

std::unique_ptr<SoundBuffer> RecordingSoundOutput::createBuffer(
    const WaveFormat& format, std::span<const std::uint8_t> samples) {
    if (refuseCreate_ || !format.isPlayablePcm() || format.samplesPerSecond != sampleRate_) {
        recorder_->record(-1, Op::Create, 0);
        return nullptr;
    }
    // Rounds down, so an incomplete frame at the end is left out: 10 bytes with a blockAlign of 4
    // make 2 frames.
    std::size_t frames = samples.size() / format.blockAlign;
    auto stereo = std::make_shared<std::vector<float>>(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* frame = samples.data() + f * format.blockAlign;
        float channel[2] = {0.0f, 0.0f};
        for (int c = 0; c < format.channels; ++c) {
            if (format.bitsPerSample == 8) {
                // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
                // gives about 0.992.
                channel[c] = (float(frame[c]) - 128.0f) / 128.0f;
            } else {
                // 16-bit samples are signed with the low byte first: the bytes 00 80 form 0x8000,
                // which is -32768 and gives -1. For mono, channel[0] goes to both sides below.
                auto value = std::int16_t(frame[2 * c] | frame[2 * c + 1] << 8);
                channel[c] = float(value) / 32768.0f;
            }
        }
        (*stereo)[2 * f] = channel[0];
        (*stereo)[2 * f + 1] = format.channels == 2 ? channel[1] : channel[0];
    }
    auto buffer = wrap(mixer_->createBuffer(std::move(stereo)));
    // wrap has just added the state, so the last index is the new buffer's.
    recorder_->record(int(recorder_->states.size()) - 1, Op::Create, std::int64_t(frames));
    return buffer;
}

std::unique_ptr<SoundBuffer> RecordingSoundOutput::duplicateBuffer(const SoundBuffer& original) {
    // Only buffers made by this class carry an index and an inner buffer. Another kind gives null
    // here and is refused.
    auto* recorded = dynamic_cast<const Buffer*>(&original);
    if (!recorded || duplicatesLeft_ == 0) {
        recorder_->record(-1, Op::Duplicate, recorded ? recorded->index() : -1);
        return nullptr;
    }
    // A negative count is left as it is and so never reaches 0. A limit of 2 allows two
    // duplicates, and the third call finds 0.
    if (duplicatesLeft_ > 0) --duplicatesLeft_;
    auto buffer = wrap(mixer_->duplicateBuffer(recorded->inner()));
    recorder_->record(int(recorder_->states.size()) - 1, Op::Duplicate, recorded->index());
    return buffer;
}

void RecordingSoundOutput::setEffectsGain(float gain) {
    mixer_->setGain(gain);
}

std::vector<float> RecordingSoundOutput::render(std::size_t frames) {
    std::vector<float> out(frames * 2, 0.0f);
    // While paused the mixer is not asked, so its sounds stay where they are and the zeros are
    // returned as silence.
    if (!paused_) mixer_->mixInto(out.data(), frames);
    // Counts paused frames too, so the log's times follow the output and not the mixer.
    recorder_->frame += frames;
    return out;
}

const std::vector<RecordingSoundOutput::Call>& RecordingSoundOutput::calls() const {
    return recorder_->calls;
}

void RecordingSoundOutput::clearCalls() {
    recorder_->calls.clear();
}

std::vector<RecordingSoundOutput::Call> RecordingSoundOutput::callsOf(Op op) const {
    std::vector<Call> found;
    for (const Call& call : recorder_->calls) {
        if (call.op == op) found.push_back(call);
    }
    return found;
}

int RecordingSoundOutput::bufferCount() const {
    return int(recorder_->states.size());
}

void RecordingSoundOutput::setLost(int buffer, bool lost) {
    // An index out of range is ignored, among them the -1 logged for a refused creation.
    if (buffer >= 0 && buffer < bufferCount()) recorder_->states[std::size_t(buffer)].lost = lost;
}

void RecordingSoundOutput::setRestoreFails(int buffer, bool fails) {
    if (buffer >= 0 && buffer < bufferCount()) {
        recorder_->states[std::size_t(buffer)].restoreFails = fails;
    }
}
}  // namespace quenby
