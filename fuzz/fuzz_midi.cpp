// Standard MIDI Files: the parse into stream events, then the music player
// on the real sequencer (with a silent synthesizer) for a few blocks, so the
// hostile times, tempos and divisions reach the tick-to-sample conversion.
#include <array>
#include <memory>

#include "audio/midi_file.h"
#include "audio/music_player.h"
#include "fuzz_support.h"
#include "platform/midi_sequencer.h"

using namespace quenby;
using quenby::fuzz::require;

namespace {

class SilentSynth : public MidiSynth {
public:
    void shortMessage(std::uint32_t message) override { require((message >> 24) == 0); }
    void allNotesOff() override {}
    void render(float* out, std::size_t frames) override { std::fill(out, out + 2 * frames, 0.0f); }
    bool sounding() const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t runningStatus = 0;
    std::optional<MidiTune> tune = readMidiFile({data, size}, runningStatus);
    if (tune) {
        // Every kept event took at least two bytes of the file.
        require(tune->events.size() <= size / 2);
        for (const MidiEvent& event : tune->events) {
            std::uint32_t type = event.event >> 24;
            require(type == kMidiEventShort || type == kMidiEventTempo);
            if (type == kMidiEventShort) require((event.event & 0x80) != 0);
        }
    }

    MidiSequencer sequencer(std::make_unique<SilentSynth>(), 44100);
    {
        MusicPlayer player(sequencer);
        player.load({data, size});
        // The running status carries over from the previous file, so the
        // player's outcome may differ from the parse above.
        if (player.state() == MusicPlayer::State::Ready) require(!player.events().empty());
        player.play();
        std::array<float, 2 * 1024> block;
        for (int i = 0; i < 8; ++i) sequencer.render(block.data(), block.size() / 2);
        player.stop();
        player.play();
        sequencer.render(block.data(), block.size() / 2);
    }
    return 0;
}
