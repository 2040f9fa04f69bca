/*
 * Imitates a MIDI output whose buffers finish only when told to. A buffer is prepared, sent to the
 * queue and handed back through the callback, either singly by signalDone or all together by stop.
 * The device and its stream work on one Shared object, where the stream's calls are logged in
 * order, refused ones included. The buffer flags follow the same path and decide which calls are
 * accepted.
 */
#include "testing/recording_midi_device.h"

#include <deque>

namespace quenby {

// Owned jointly by the device and the stream, so the log can still be read after the stream is
// closed. The queue holds plain pointers, so a sent buffer must live until it is handed back or
// the stream closes.
struct RecordingMidiDevice::Shared {
    std::vector<Call> calls;
    bool refuseOpen = false;
    bool pending = false;
    bool refuseTimeDivision = false;
    bool open = false;
    bool running = false;
    std::uint16_t division = 0;
    std::deque<MidiBuffer*> queue;
    MidiDoneCallback onDone;

    void record(Op op, const MidiBuffer* buffer, std::uint32_t value) {
        calls.push_back(Call{op, buffer, value});
    }

    // A copy runs, so the callback may close the stream.
    void notify(MidiBuffer& buffer) {
        MidiDoneCallback callback = onDone;
        if (callback) callback(buffer);
    }
};

class RecordingMidiDevice::Stream : public MidiStream {
public:
    explicit Stream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    // Buffers still queued are dropped without a callback and their flags are left alone; stop
    // hands them back first. Clearing open lets openStream succeed again.
    ~Stream() override {
        shared_->record(Op::Close, nullptr, 1);
        shared_->open = false;
        shared_->running = false;
        shared_->queue.clear();
        shared_->onDone = nullptr;
    }

    bool setTimeDivision(std::uint16_t division) override {
        bool ok = !shared_->refuseTimeDivision && isValidTimeDivision(division);
        if (ok) shared_->division = division;
        // Logs the division asked for, even when it was refused, whereas most other calls log
        // whether they succeeded.
        shared_->record(Op::TimeDivision, nullptr, division);
        return ok;
    }

    bool prepare(MidiBuffer& buffer) override {
        buffer.flags |= MidiBuffer::kPrepared;
        shared_->record(Op::Prepare, &buffer, 1);
        return true;
    }

    bool unprepare(MidiBuffer& buffer) override {
        // A queued buffer still belongs to the stream, so it must come back before it can be
        // unprepared.
        bool ok = (buffer.flags & MidiBuffer::kQueued) == 0;
        if (ok) buffer.flags &= ~MidiBuffer::kPrepared;
        shared_->record(Op::Unprepare, &buffer, ok);
        return ok;
    }

    bool send(MidiBuffer& buffer) override {
        // Needs a prepared buffer that is not queued already, so the same buffer cannot be in the
        // queue twice.
        bool ok = (buffer.flags & MidiBuffer::kPrepared) != 0 &&
                  (buffer.flags & MidiBuffer::kQueued) == 0;
        if (ok) {
            // Clears the done mark of an earlier round, so a buffer can be sent again without
            // preparing it anew.
            buffer.flags = (buffer.flags & ~MidiBuffer::kDone) | MidiBuffer::kQueued;
            shared_->queue.push_back(&buffer);
        }
        shared_->record(Op::Send, &buffer, ok);
        return ok;
    }

    bool restart() override {
        shared_->running = true;
        shared_->record(Op::Restart, nullptr, 1);
        return true;
    }

    bool stop() override {
        shared_->record(Op::Stop, nullptr, 1);
        // Cleared before the callbacks run, so signalDone returns false if one of them calls it.
        shared_->running = false;
        // A buffer sent again from the callback joins this queue and is handed back by the same
        // loop, so the callback must at some point cease sending.
        while (!shared_->queue.empty()) {
            MidiBuffer* buffer = shared_->queue.front();
            shared_->queue.pop_front();
            buffer->flags = (buffer->flags & ~MidiBuffer::kQueued) | MidiBuffer::kDone;
            shared_->notify(*buffer);
        }
        return true;
    }

private:
    std::shared_ptr<Shared> shared_;
};

RecordingMidiDevice::RecordingMidiDevice() : shared_(std::make_shared<Shared>()) {}

RecordingMidiDevice::~RecordingMidiDevice() = default;

std::unique_ptr<MidiStream> RecordingMidiDevice::openStream(MidiDoneCallback onDone) {
    // A second stream is refused while one is open. The attempt is logged with the value 0.
    bool ok = !shared_->refuseOpen && !shared_->open;
    shared_->record(Op::Open, nullptr, ok);
    if (!ok) return nullptr;
    shared_->open = true;
    shared_->running = false;
    shared_->onDone = std::move(onDone);
    return std::make_unique<Stream>(shared_);
}

bool RecordingMidiDevice::signalDone() {
    if (!shared_->running || shared_->queue.empty()) return false;
    MidiBuffer* buffer = shared_->queue.front();
    shared_->queue.pop_front();
    // The buffer leaves the queue and gets its flags before the callback runs, so the callback can
    // already unprepare it or send it again.
    buffer->flags = (buffer->flags & ~MidiBuffer::kQueued) | MidiBuffer::kDone;
    shared_->notify(*buffer);
    return true;
}

// A reference to the live log, which later calls extend and clearCalls empties; callsOf returns a
// copy.
const std::vector<RecordingMidiDevice::Call>& RecordingMidiDevice::calls() const {
    return shared_->calls;
}

std::vector<RecordingMidiDevice::Call> RecordingMidiDevice::callsOf(Op op) const {
    std::vector<Call> found;
    std::copy_if(shared_->calls.begin(), shared_->calls.end(), std::back_inserter(found),
                 [op](const Call& call) { return call.op == op; });
    return found;
}

void RecordingMidiDevice::clearCalls() {
    shared_->calls.clear();
}
bool RecordingMidiDevice::streamOpen() const {
    return shared_->open;
}
bool RecordingMidiDevice::running() const {
    return shared_->running;
}
std::size_t RecordingMidiDevice::queuedCount() const {
    return shared_->queue.size();
}
std::uint16_t RecordingMidiDevice::timeDivision() const {
    return shared_->division;
}
void RecordingMidiDevice::refuseOpen(bool refuse) {
    shared_->refuseOpen = refuse;
}
void RecordingMidiDevice::refuseTimeDivision(bool refuse) {
    shared_->refuseTimeDivision = refuse;
}
bool RecordingMidiDevice::pending() const {
    return shared_->pending;
}
void RecordingMidiDevice::setPending(bool pending) {
    shared_->pending = pending;
}

}  // namespace quenby
