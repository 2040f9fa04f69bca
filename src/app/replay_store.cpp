/*
 * Stores finished games as encoded bytes in two slots and turns them back into replays. The
 * shelves deal only in bytes and trouble texts; encoding, decoding and the lines on errors belong
 * to the free functions that call them. An empty trouble text means success, so a shelf has to
 * give some text for a failure it wants reported. Keeping a game also reads the best slot, since
 * the stored best replay is the record that the new score is measured against.
 */
#include "app/replay_store.h"

#include <cstring>
#include <system_error>

#include "gfx/data_stream.h"
#include "platform/registry.h"

namespace quenby {

std::filesystem::path replayFolder() {
    std::filesystem::path data = xdgFolder("XDG_DATA_HOME", ".local/share");
    // An empty path stays empty, because appending to it would give the relative folder
    // quenby-cruise in whatever directory the program was started from.
    return data.empty() ? data : data / "quenby-cruise";
}

std::filesystem::path replayFile(const std::filesystem::path& folder, ReplaySlot slot) {
    return folder / (slot == ReplaySlot::Best ? "best.qcr" : "last.qcr");
}

ReplayShelf::Read FileReplayShelf::read(ReplaySlot slot) {
    std::filesystem::path file = replayFile(folder_, slot);
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still goes on to the
    // read below and does not pass for an empty slot.
    if (folder_.empty() || !std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return {};
    DataStream stream;
    auto refusal = stream.readFile(file.string(), std::uint32_t(replay_limits::kMaxFileBytes));
    if (refusal == DataStream::FileRefusal::TooLarge)
        return {std::nullopt, replayRefusalText(ReplayRefusal::TooLong)};
    // An empty file is no trouble here: it goes on as zero bytes, and readReplay judges it like
    // other contents.
    if (refusal != DataStream::FileRefusal::None && refusal != DataStream::FileRefusal::Empty)
        return {std::nullopt, "cannot be read"};
    return {std::vector<std::uint8_t>(stream.data(), stream.data() + stream.size()), {}};
}

std::string FileReplayShelf::write(ReplaySlot slot, const std::vector<std::uint8_t>& bytes) {
    if (folder_.empty()) return "has no folder";
    std::error_code error;
    // The error is not looked at, since a folder that could not be made also fails the write
    // below, which gives the reason.
    std::filesystem::create_directories(folder_, error);
    RegistryWrite written = replaceFileWhole(replayFile(folder_, slot), bytes);
    if (written) return {};
    // An error of 0 means a refusal with no system error behind it; strerror would describe that
    // as success.
    return written.error != 0 ? std::strerror(written.error) : "not a regular file";
}

std::string FileReplayShelf::place(ReplaySlot slot) const {
    return replayFile(folder_, slot).string();
}

namespace {

const char* valueName(ReplaySlot slot) {
    return slot == ReplaySlot::Best ? "best" : "last";
}

}  // namespace

// Members are initialised in the order the class declares them, key_ first, so createKey reads the
// path before it is moved into keyPath_. Changing that order in the class would hand createKey a
// moved-from string.
RegistryReplayShelf::RegistryReplayShelf(Registry& registry, std::string keyPath)
    : key_(registry.createKey(keyPath)), keyPath_(std::move(keyPath)) {}

// Defined here because the header only declares RegistryKey, and unique_ptr needs the whole type
// to delete it.
RegistryReplayShelf::~RegistryReplayShelf() = default;

ReplayShelf::Read RegistryReplayShelf::read(ReplaySlot slot) {
    // A missing key reads as nothing kept, without a line on errors; only write reports it.
    if (!key_) return {};
    // One byte more than a replay may have, so that a longer one shows.
    std::optional<RegistryValue> value =
        key_->query(valueName(slot), replay_limits::kMaxFileBytes + 1);
    if (!value) return {};
    if (value->type != RegistryType::Binary) return {std::nullopt, "is not binary"};
    return {std::move(value->data), {}};
}

std::string RegistryReplayShelf::write(ReplaySlot slot, const std::vector<std::uint8_t>& bytes) {
    if (!key_) return "has no key";
    RegistryWrite written = key_->set(valueName(slot), RegistryType::Binary, bytes);
    if (written) return {};
    return written.outcome == RegistryWrite::Outcome::TooLarge ? "is too large to keep"
                                                               : "cannot be stored";
}

std::string RegistryReplayShelf::place(ReplaySlot slot) const {
    return keyPath_ + "\\" + valueName(slot);
}

std::optional<Replay> replayFromBytes(const std::vector<std::uint8_t>& bytes,
                                      const std::string& place, std::FILE* errors) {
    ReplayRead read = readReplay(bytes);
    if (read.replay) return read.replay;
    std::fprintf(errors, "quenby-cruise: the replay %s %s; it is left out\n", place.c_str(),
                 replayRefusalText(read.refusal));
    return std::nullopt;
}

std::optional<Replay> loadReplay(ReplayShelf& shelf, ReplaySlot slot, std::FILE* errors) {
    ReplayShelf::Read read = shelf.read(slot);
    // Trouble is looked at before the bytes: such a read has no bytes either, and the other order
    // would drop its message.
    if (!read.trouble.empty()) {
        std::fprintf(errors, "quenby-cruise: the replay %s %s; it is left out\n",
                     shelf.place(slot).c_str(), read.trouble.c_str());
        return std::nullopt;
    }
    if (!read.bytes) return std::nullopt;
    return replayFromBytes(*read.bytes, shelf.place(slot), errors);
}

namespace {

bool write(ReplayShelf& shelf, ReplaySlot slot, const std::vector<std::uint8_t>& bytes,
           std::FILE* errors) {
    std::string trouble = shelf.write(slot, bytes);
    if (trouble.empty()) return true;
    std::fprintf(errors, "quenby-cruise: the replay %s cannot be written (%s)\n",
                 shelf.place(slot).c_str(), trouble.c_str());
    return false;
}

}  // namespace

bool keepReplay(ReplayShelf& shelf, const Replay& replay, std::FILE* errors) {
    std::vector<std::uint8_t> bytes = writeReplay(replay);
    bool kept = write(shelf, ReplaySlot::Last, bytes, errors);
    std::optional<Replay> best = loadReplay(shelf, ReplaySlot::Best, errors);
    // An equal score leaves the older best in place: with 5000 kept, 5000 changes nothing and 5001
    // replaces it. The write stands left of the && so that it runs even when the last slot failed.
    if (!best || replay.finalScore > best->finalScore)
        kept = write(shelf, ReplaySlot::Best, bytes, errors) && kept;
    return kept;
}

bool keepReplay(const std::filesystem::path& folder, const Replay& replay, std::FILE* errors) {
    // Returns without a word on errors; going through the shelf would print a line for each of the
    // two slots.
    if (folder.empty()) return false;
    FileReplayShelf shelf(folder);
    return keepReplay(shelf, replay, errors);
}

}  // namespace quenby
