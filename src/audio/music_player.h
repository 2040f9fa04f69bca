#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/midi_stream.h"

namespace quenby {

// One Standard MIDI File turned into a single time-ordered array of stream
// events, played in an endless loop through a MIDI stream until stopped.
//
// Threads: load, play and stop run on the main thread; the stream's
// buffer-done notification arrives on the thread that plays the stream and
// touches only the state and the two buffer indexes.
class MusicPlayer {
public:
    enum class State { Empty = 0, Ready = 1, Failed = 2, Playing = 3, Stopped = 4 };

    static constexpr std::size_t kEventsPerBuffer = 5400;

    explicit MusicPlayer(MidiDevice& device = midiMapper());
    virtual ~MusicPlayer();

    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Parses the whole file; the outcome is the new state. A player that
    // failed stays failed.
    void load(std::span<const std::uint8_t> fileData);
    // Starts looping from the first event when Ready or Stopped. While the
    // device is pending (its synthesizer still loading) it does nothing, so
    // the tune starts from its beginning at a play once the device is
    // there; the game plays its tune at every tick.
    void play();
    // Stops a playing tune; also closes a stream left open by a failed start.
    void stop();

    State state() const { return state_.load(); }
    std::uint16_t timeDivision() const { return timeDivision_; }
    const std::vector<MidiEvent>& events() const { return events_; }
    const std::vector<MidiBuffer>& buffers() const { return buffers_; }
    int currentBuffer() const { return currentBuffer_.load(); }
    int previousBuffer() const { return previousBuffer_.load(); }

private:
    void bufferDone();
    void releaseStream();

    MidiDevice& device_;
    std::unique_ptr<MidiStream> stream_;
    std::atomic<int> currentBuffer_ = 0;
    // 0 also stands for "no buffer".
    std::atomic<int> previousBuffer_ = 0;
    std::uint16_t timeDivision_ = 0;
    std::vector<MidiEvent> events_;
    std::vector<MidiBuffer> buffers_;
    std::atomic<State> state_ = State::Empty;
};

}  // namespace quenby
