#include "app/replay_store.h"

#include <cstring>
#include <system_error>

#include "gfx/data_stream.h"
#include "platform/registry.h"

namespace quenby {

std::filesystem::path replayFolder() {
    std::filesystem::path data = xdgFolder("XDG_DATA_HOME", ".local/share");
    return data.empty() ? data : data / "quenby-cruise";
}

std::filesystem::path replayFile(const std::filesystem::path& folder, ReplaySlot slot) {
    return folder / (slot == ReplaySlot::Best ? "best.qcr" : "last.qcr");
}

std::optional<Replay> loadReplay(const std::filesystem::path& file, std::FILE* errors) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return std::nullopt;
    DataStream stream;
    auto refusal = stream.readFile(file.string(), std::uint32_t(replay_limits::kMaxFileBytes));
    const char* why = nullptr;
    ReplayRead read;
    if (refusal == DataStream::FileRefusal::TooLarge) {
        why = replayRefusalText(ReplayRefusal::TooLong);
    } else if (refusal != DataStream::FileRefusal::None &&
               refusal != DataStream::FileRefusal::Empty) {
        why = "cannot be read";
    } else {
        read = readReplay({stream.data(), stream.size()});
        if (!read.replay) why = replayRefusalText(read.refusal);
    }
    if (why) {
        std::fprintf(errors, "quenby-cruise: the replay %s %s; it is left out\n",
                     file.string().c_str(), why);
        return std::nullopt;
    }
    return read.replay;
}

namespace {

bool write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
           std::FILE* errors) {
    RegistryWrite written = replaceFileWhole(file, bytes);
    if (written) return true;
    std::fprintf(errors, "quenby-cruise: the replay %s cannot be written (%s)\n",
                 file.string().c_str(),
                 written.error != 0 ? std::strerror(written.error) : "not a regular file");
    return false;
}

}  // namespace

bool keepReplay(const std::filesystem::path& folder, const Replay& replay, std::FILE* errors) {
    if (folder.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<std::uint8_t> bytes = writeReplay(replay);
    bool kept = write(replayFile(folder, ReplaySlot::Last), bytes, errors);
    std::optional<Replay> best = loadReplay(replayFile(folder, ReplaySlot::Best), errors);
    if (!best || replay.finalScore > best->finalScore)
        kept = write(replayFile(folder, ReplaySlot::Best), bytes, errors) && kept;
    return kept;
}

}  // namespace quenby
