#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/game_loop.h"
#include "game/game_constants.h"
#include "game/play_rules.h"

namespace quenby::rules {

// The most points a game can have after playMs of play, by the rules: every
// tick may bring the most that shots in flight and a knocked-over teacher
// can give, and every level begun may bring all its encounters, a full
// parade and the logo. Levels are taken as short as the rules allow: the car
// at the front of the view, at the level's speed plus its own step, from the
// first column to the level end. A game cannot score more; a real one
// scores far less.
constexpr std::int64_t maxPointsInPlayTime(std::uint32_t playMs) {
    constexpr std::int64_t kShotPointsPerTick =
        std::int64_t(kMaxPapers) * kPaperHitPoints +
        std::int64_t(kMaxCans) * std::max(kCanCrosserPoints, kCanFixedPoints) + kTeacherPoints;
    constexpr std::int64_t kEncounters = kDefaultTrackColumns / kEncounterSpacing + 1;
    constexpr std::int64_t kLevelPoints = kEncounters * (kNerdServedPoints + kGirlCharmedPoints) +
                                          std::int64_t(kParadeGirls) * kParadeGirlPoints +
                                          kLogoPoints;
    constexpr std::int64_t kLevelDistance =
        std::int64_t(kDefaultTrackColumns - 2) * kTileWidth - kLevelEndDistance - kScreenWidth;

    const std::int64_t ticks = std::int64_t(playMs) / GameLoop::kDefaultTickMs + 1;
    std::int64_t levels = 0;
    for (std::int64_t used = 0; used < ticks; ++levels) {
        const std::int64_t step =
            levelSpeed(int(std::min<std::int64_t>(levels, 1000000))) + std::int64_t(kCarStep);
        used += std::max<std::int64_t>(1, kLevelDistance / step);
    }
    return ticks * kShotPointsPerTick + levels * kLevelPoints;
}

}  // namespace quenby::rules
