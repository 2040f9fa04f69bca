#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/replay_file.h"

namespace quenby {

class Registry;
class RegistryKey;

// The two games kept on this machine: the last one played and the best.
enum class ReplaySlot { Last, Best };

// Where the kept games lie: files in the data folder (the desktop) or
// values of a settings key (the page's local storage).
class ReplayShelf {
public:
    virtual ~ReplayShelf() = default;

    // What reading a slot found: nothing kept, the bytes, or a trouble.
    struct Read {
        std::optional<std::vector<std::uint8_t>> bytes;
        std::string trouble;  // empty when there was no trouble
    };
    virtual Read read(ReplaySlot slot) = 0;
    // Replaces the slot's bytes whole; the trouble when it could not.
    virtual std::string write(ReplaySlot slot, const std::vector<std::uint8_t>& bytes) = 0;
    // The slot's place, for a line on errors.
    virtual std::string place(ReplaySlot slot) const = 0;
};

// The game's folder in the data folder: $XDG_DATA_HOME when absolute, else
// ~/.local/share, then quenby-cruise; empty when there is no home folder.
std::filesystem::path replayFolder();
std::filesystem::path replayFile(const std::filesystem::path& folder, ReplaySlot slot);

// last.qcr and best.qcr in a folder (none kept when the folder is empty);
// each file is written beside its place and renamed into it, so a failed
// write leaves the old one whole.
class FileReplayShelf : public ReplayShelf {
public:
    explicit FileReplayShelf(std::filesystem::path folder) : folder_(std::move(folder)) {}
    Read read(ReplaySlot slot) override;
    std::string write(ReplaySlot slot, const std::vector<std::uint8_t>& bytes) override;
    std::string place(ReplaySlot slot) const override;

private:
    std::filesystem::path folder_;
};

// Binary values "last" and "best" of a settings key.
class RegistryReplayShelf : public ReplayShelf {
public:
    RegistryReplayShelf(Registry& registry, std::string keyPath);
    ~RegistryReplayShelf() override;
    Read read(ReplaySlot slot) override;
    std::string write(ReplaySlot slot, const std::vector<std::uint8_t>& bytes) override;
    std::string place(ReplaySlot slot) const override;

private:
    std::unique_ptr<RegistryKey> key_;
    std::string keyPath_;
};

// The replay in the bytes; none, said in one line on errors naming the
// place, when they are refused.
std::optional<Replay> replayFromBytes(const std::vector<std::uint8_t>& bytes,
                                      const std::string& place, std::FILE* errors = stderr);

// The replay kept in the slot; none when there is none, and none, said in
// one line on errors, when it cannot be read or is damaged.
std::optional<Replay> loadReplay(ReplayShelf& shelf, ReplaySlot slot, std::FILE* errors = stderr);

// Keeps the game as the last one, and as the best one when it scored more
// than the best kept (a damaged best counts as none). False, said on
// errors, when a slot could not be written; the other is still written.
bool keepReplay(ReplayShelf& shelf, const Replay& replay, std::FILE* errors = stderr);
// The same in the files of a folder.
bool keepReplay(const std::filesystem::path& folder, const Replay& replay,
                std::FILE* errors = stderr);

}  // namespace quenby
