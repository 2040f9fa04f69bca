#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

#include "game/replay_file.h"

namespace quenby {

// The two games kept on this machine: the last one played and the best.
enum class ReplaySlot { Last, Best };

// The game's folder in the data folder: $XDG_DATA_HOME when absolute, else
// ~/.local/share, then quenby-cruise; empty when there is no home folder.
std::filesystem::path replayFolder();
std::filesystem::path replayFile(const std::filesystem::path& folder, ReplaySlot slot);

// The replay in the file; none when there is no file, and none, said in one
// line on errors, when it cannot be read or is damaged.
std::optional<Replay> loadReplay(const std::filesystem::path& file, std::FILE* errors = stderr);

// Keeps the game as the last one, and as the best one when it scored more
// than the best kept (a damaged best counts as none). Each file is written
// beside its place and renamed into it, so a failed write leaves the old
// one whole. False, said on errors, when a file could not be written.
bool keepReplay(const std::filesystem::path& folder, const Replay& replay,
                std::FILE* errors = stderr);

}  // namespace quenby
