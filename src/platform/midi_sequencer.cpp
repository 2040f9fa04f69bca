#include "platform/midi_sequencer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace quenby {

namespace {

// Buffers one stream may finish in one render call. A tune whose events
// all fall on one tick would otherwise loop forever inside the callback;
// with the cap it plays once per block.
constexpr int kBuffersPerRender = 8;

}  // namespace

struct MidiSequencer::StreamState {
    MidiDoneCallback onDone;
    std::deque<MidiBuffer*> queue;
    std::size_t nextEvent = 0;  // in the front buffer
    std::uint16_t division = 96;
    std::uint32_t tempo = kMidiDefaultTempo;
    bool running = false;
    // Device frame, with its fraction, at which the last event was due.
    double lastEventTime = 0.0;
    int buffersThisRender = 0;

    double framesPerTick(std::uint32_t sampleRate) const {
        if (division & 0x8000) {
            int fps = -std::int8_t(division >> 8);
            double framesPerSecond = fps == 29 ? 29.97 : double(fps);
            return double(sampleRate) / (framesPerSecond * double(division & 0xFF));
        }
        return double(tempo) * double(sampleRate) / (1e6 * double(division));
    }

    // The front buffer's next event, or null when the buffer has none left.
    const MidiEvent* nextEventOfFront() const {
        const MidiBuffer& front = *queue.front();
        return nextEvent < front.eventCount() && front.data ? front.data + nextEvent : nullptr;
    }
};

struct MidiSequencer::Shared {
    std::recursive_mutex mutex;
    std::unique_ptr<MidiSynth> synth;
    std::uint32_t sampleRate;
    std::vector<std::shared_ptr<StreamState>> streams;
    std::uint64_t rendered = 0;  // frames before the block being rendered
    std::uint64_t clock = 0;     // frame the sequencer has reached
    std::function<void()> onActivity;

    // Hands every queued buffer of the stream back as done.
    void returnBuffers(const std::shared_ptr<StreamState>& stream, bool notify) {
        while (!stream->queue.empty()) {
            MidiBuffer* buffer = stream->queue.front();
            stream->queue.pop_front();
            buffer->flags = (buffer->flags & ~MidiBuffer::kQueued) | MidiBuffer::kDone;
            if (notify && stream->onDone) {
                MidiDoneCallback callback = stream->onDone;
                callback(*buffer);
            }
        }
        stream->nextEvent = 0;
    }
};

class MidiSequencer::Stream : public MidiStream {
public:
    Stream(std::shared_ptr<Shared> shared, std::shared_ptr<StreamState> state)
        : shared_(std::move(shared)), state_(std::move(state)) {}

    ~Stream() override {
        std::lock_guard lock(shared_->mutex);
        if (state_->running) shared_->synth->allNotesOff();
        state_->running = false;
        shared_->returnBuffers(state_, false);
        state_->onDone = nullptr;
        std::erase(shared_->streams, state_);
    }

    bool setTimeDivision(std::uint16_t division) override {
        if (!isValidTimeDivision(division)) return false;
        std::lock_guard lock(shared_->mutex);
        state_->division = division;
        return true;
    }

    bool prepare(MidiBuffer& buffer) override {
        std::lock_guard lock(shared_->mutex);
        buffer.flags |= MidiBuffer::kPrepared;
        return true;
    }

    bool unprepare(MidiBuffer& buffer) override {
        std::lock_guard lock(shared_->mutex);
        if (buffer.flags & MidiBuffer::kQueued) return false;
        buffer.flags &= ~MidiBuffer::kPrepared;
        return true;
    }

    bool send(MidiBuffer& buffer) override {
        std::unique_lock lock(shared_->mutex);
        if ((buffer.flags & MidiBuffer::kPrepared) == 0 || (buffer.flags & MidiBuffer::kQueued)) {
            return false;
        }
        // A buffer that comes after the stream ran dry counts its first
        // delta from now, not from the last event long ago.
        if (state_->queue.empty() && state_->running &&
            state_->lastEventTime + 1.0 < double(shared_->clock)) {
            state_->lastEventTime = double(shared_->clock);
        }
        buffer.flags = (buffer.flags & ~MidiBuffer::kDone) | MidiBuffer::kQueued;
        state_->queue.push_back(&buffer);
        notifyActivity(lock);
        return true;
    }

    bool restart() override {
        std::unique_lock lock(shared_->mutex);
        if (!state_->running) {
            state_->running = true;
            state_->lastEventTime = double(shared_->clock);
        }
        notifyActivity(lock);
        return true;
    }

    bool stop() override {
        std::lock_guard lock(shared_->mutex);
        state_->running = false;
        state_->tempo = kMidiDefaultTempo;
        shared_->synth->allNotesOff();
        shared_->returnBuffers(state_, true);
        return true;
    }

private:
    // The listener runs without the lock, so that waking the device never
    // waits for an audio callback while holding what the callback needs.
    void notifyActivity(std::unique_lock<std::recursive_mutex>& lock) {
        std::function<void()> listener = shared_->onActivity;
        lock.unlock();
        if (listener) listener();
    }

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<StreamState> state_;
};

MidiSequencer::MidiSequencer(std::unique_ptr<MidiSynth> synth, std::uint32_t sampleRate)
    : shared_(std::make_shared<Shared>()) {
    shared_->synth = std::move(synth);
    shared_->sampleRate = sampleRate;
}

MidiSequencer::~MidiSequencer() = default;

std::unique_ptr<MidiStream> MidiSequencer::openStream(MidiDoneCallback onDone) {
    auto state = std::make_shared<StreamState>();
    state->onDone = std::move(onDone);
    std::lock_guard lock(shared_->mutex);
    shared_->streams.push_back(state);
    return std::make_unique<Stream>(shared_, std::move(state));
}

std::uint64_t MidiSequencer::renderedFrames() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->rendered;
}

bool MidiSequencer::sounding() const {
    std::lock_guard lock(shared_->mutex);
    for (const auto& stream : shared_->streams) {
        if (stream->running && !stream->queue.empty()) return true;
    }
    return shared_->synth->sounding();
}

void MidiSequencer::setActivityListener(std::function<void()> listener) {
    std::lock_guard lock(shared_->mutex);
    shared_->onActivity = std::move(listener);
}

void MidiSequencer::render(float* out, std::size_t frames) {
    std::lock_guard lock(shared_->mutex);
    Shared& shared = *shared_;
    const std::uint64_t start = shared.rendered;
    std::size_t done = 0;  // frames of this block already synthesized
    for (auto& stream : shared.streams) stream->buffersThisRender = 0;

    for (;;) {
        // The stream whose next event falls due first inside this block.
        std::shared_ptr<StreamState> due;
        double dueTime = 0.0;
        std::size_t dueFrame = frames;
        for (const auto& stream : shared.streams) {
            if (!stream->running || stream->queue.empty() ||
                stream->buffersThisRender >= kBuffersPerRender) {
                continue;
            }
            const MidiEvent* event = stream->nextEventOfFront();
            double time = stream->lastEventTime;
            if (event) time += double(event->deltaTime) * stream->framesPerTick(shared.sampleRate);
            double offset = std::ceil(time) - double(start);
            std::size_t frame = offset <= double(done) ? done : std::size_t(offset);
            if (frame < dueFrame) {
                due = stream;
                dueTime = time;
                dueFrame = frame;
            }
        }
        if (!due) break;

        shared.synth->render(out + 2 * done, dueFrame - done);
        done = dueFrame;
        shared.clock = start + done;

        if (const MidiEvent* event = due->nextEventOfFront()) {
            due->lastEventTime = dueTime;
            // Other event types (no-ops, callbacks, long messages) are not
            // made by our player and are passed over.
            std::uint32_t type = event->event >> 24;
            if (type == kMidiEventShort) {
                shared.synth->shortMessage(event->event & 0xFFFFFF);
            } else if (type == kMidiEventTempo) {
                due->tempo = event->event & 0xFFFFFF;
            }
            ++due->nextEvent;
        }
        if (!due->nextEventOfFront()) {
            MidiBuffer* buffer = due->queue.front();
            due->queue.pop_front();
            due->nextEvent = 0;
            ++due->buffersThisRender;
            buffer->flags = (buffer->flags & ~MidiBuffer::kQueued) | MidiBuffer::kDone;
            if (due->onDone) {
                MidiDoneCallback callback = due->onDone;
                callback(*buffer);
            }
        }
    }
    shared.synth->render(out + 2 * done, frames - done);
    shared.rendered = start + frames;
    shared.clock = shared.rendered;
}

}  // namespace quenby
