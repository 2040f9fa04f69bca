#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "platform/midi_stream.h"
#include "platform/resources.h"

namespace quenby {

// What the music player keeps of a Standard MIDI File: the header's time
// division and the kept events in file order (tracks one after the other),
// each carrying its absolute tick in deltaTime.
struct MidiTune {
    std::uint16_t timeDivision = 0;
    std::vector<MidiEvent> events;
};

// Reads the channel messages and tempo changes of every track. The running
// status is the last status byte read, of any kind; it carries over from
// track to track and is kept by the caller between files (0: none yet).
// Fails when the data does not begin with "MThd" or when any read would
// leave the data: a truncated file never yields a partial tune.
std::optional<MidiTune> readMidiFile(std::span<const std::uint8_t> file,
                                     std::uint8_t& runningStatus);

// The programs the tune's program changes choose.
std::set<int> programsChosen(const MidiTune& tune);
// The programs chosen by the tunes (the raw-data resources that are MIDI
// files) of a resource table.
std::set<int> tuneProgramsIn(const ResourceTable& resources);

// The keys that the tunes' notes may sound on each program, a program of
// the drum channel (the tenth) counted as 128 + program: every program
// chosen on a channel (and 0, where it starts) with every key played there.
std::map<int, std::set<int>> tuneKeysIn(const ResourceTable& resources);

}  // namespace quenby
