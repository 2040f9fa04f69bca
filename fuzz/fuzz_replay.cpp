// Replay files: the bounded reader, then what it accepted written again
// (which must give the same bytes) and answered tick by tick by the playback.
#include "fuzz_support.h"
#include "game/replay_file.h"
#include "game/replay_recorder.h"

using namespace quenby;
using quenby::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReplayRead read = readReplay({data, size});
    require(read.replay.has_value() == (read.refusal == ReplayRefusal::None));
    if (!read.replay) return 0;
    const Replay& replay = *read.replay;
    require(replay.ticks > 0 && replay.ticks <= replay_limits::kMaxTicks);
    require(replay.changes.size() <= replay.ticks);
    std::vector<std::uint8_t> again = writeReplay(replay);
    require(again.size() == size && std::equal(again.begin(), again.end(), data));

    ReplayPlayback playback(replay);
    playback.start();
    for (const InputChange& change : replay.changes) {
        while (playback.tick() < change.tick) playback.onPoll(0);
        require(playback.onPoll(0) == change.keys);
        require(replay.keysAt(change.tick) == change.keys);
    }
    return 0;
}
