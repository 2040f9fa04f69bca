#include "audio/music_player.h"

#include <algorithm>
#include <cstdio>

#include "audio/midi_file.h"

namespace quenby {

namespace {

// The running status of the MIDI reader is not reset between files: a file
// that begins without a status byte continues the last file's status.
// Loading runs on the main thread only.
std::uint8_t lastRunningStatus = 0;

}  // namespace

MusicPlayer::MusicPlayer(MidiDevice& device) : device_(device) {}

MusicPlayer::~MusicPlayer() {
    stop();
}

void MusicPlayer::load(std::span<const std::uint8_t> fileData) {
    if (state_ == State::Failed) return;
    stop();
    events_.clear();
    buffers_.clear();
    state_ = State::Failed;

    std::optional<MidiTune> tune = readMidiFile(fileData, lastRunningStatus);
    if (!tune || tune->events.empty()) return;
    timeDivision_ = tune->timeDivision;
    events_ = std::move(tune->events);
    if (events_.size() > 1) {
        std::stable_sort(
            events_.begin(), events_.end(),
            [](const MidiEvent& a, const MidiEvent& b) { return a.deltaTime < b.deltaTime; });
        for (std::size_t i = events_.size() - 1; i > 0; --i) {
            events_[i].deltaTime -= events_[i - 1].deltaTime;
        }
    }
    state_ = State::Ready;
}

void MusicPlayer::play() {
    State state = state_;
    if (state != State::Ready && state != State::Stopped) return;
    if (device_.pending()) return;
    state_ = State::Playing;

    stream_ = device_.openStream([this](MidiBuffer&) { bufferDone(); });
    if (!stream_ || !stream_->setTimeDivision(timeDivision_)) {
        // A stream that opened but refused the division stays open until
        // stop closes it.
        state_ = State::Failed;
        return;
    }

    buffers_.clear();
    for (std::size_t first = 0; first < events_.size(); first += kEventsPerBuffer) {
        std::size_t count = std::min(kEventsPerBuffer, events_.size() - first);
        MidiBuffer buffer;
        buffer.data = events_.data() + first;
        buffer.bufferLength = std::uint32_t(count * sizeof(MidiEvent));
        buffer.bytesRecorded = buffer.bufferLength;
        buffers_.push_back(buffer);
    }
    stream_->prepare(buffers_[0]);

    currentBuffer_ = 0;
    bufferDone();
    stream_->restart();
}

void MusicPlayer::bufferDone() {
    if (state_ != State::Playing) return;
    int count = int(buffers_.size());
    int current = currentBuffer_;
    int previous = previousBuffer_;
    stream_->send(buffers_[std::size_t(current)]);
    // The index may come from an earlier playback of a longer tune.
    if (previous != 0 && previous < count) stream_->unprepare(buffers_[std::size_t(previous)]);
    previousBuffer_ = current;
    ++current;
    if (current == count) {
        current = 0;
        std::fputs("looooooop\n", stdout);
    }
    currentBuffer_ = current;
    stream_->prepare(buffers_[std::size_t(current)]);
}

void MusicPlayer::stop() {
    if (state_ == State::Playing) {
        // Stopped first, so the notifications for the buffers that the stop
        // hands back do nothing.
        state_ = State::Stopped;
        releaseStream();
    } else if (state_ == State::Failed && stream_) {
        releaseStream();
    }
}

void MusicPlayer::releaseStream() {
    stream_->stop();
    for (MidiBuffer& buffer : buffers_) stream_->unprepare(buffer);
    buffers_.clear();
    stream_.reset();
}

}  // namespace quenby
