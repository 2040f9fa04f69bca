#include "sound_gen/played_tune.h"

#include "audio/music_player.h"
#include "testing/recording_midi_device.h"

namespace quenby {

bool readPlayedTune(std::span<const std::uint8_t> file, PlayedTune& tune) {
    tune = PlayedTune{};
    RecordingMidiDevice device;
    MusicPlayer player(device);
    player.load(file);
    if (player.state() != MusicPlayer::State::Ready) return false;
    // The player reads the track count at byte 10 but does not keep it; a
    // file it loaded has the whole 14-byte header.
    tune.trackCount = file[10] << 8 | file[11];
    tune.division = player.timeDivision();
    std::uint32_t time = 0;
    for (const MidiEvent& e : player.events()) {
        time += e.deltaTime;
        tune.events.push_back({time, e.event});
    }
    return true;
}

}  // namespace quenby
