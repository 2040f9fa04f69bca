#include "track_passage.h"

#include <algorithm>
#include <cstdlib>

#include "engine/sprite.h"
#include "engine/tile_map.h"
#include "game/car.h"
#include "game/game.h"
#include "game/play_rules.h"

namespace quenby {
namespace {

constexpr int kTop = 60, kBottom = 230;  // heights tried; the probe points rule out the rest
constexpr int kRolledIn = 70;            // the car's x once it has rolled in
constexpr int kApproach = 350;           // before the level end the game steers
constexpr int kNear = 160;               // obstacles further away in x cannot touch the car

}  // namespace

TrackPassage::TrackPassage(Game& game) : game_(game) {
    for (const ActorList* list : {&game.playWorld().actors(), &game.playWorld().pendingActors()}) {
        list->forEach([&](Actor& a) {
            if (a.group == GroupFixedObstacle && a.category == CategorySprite && !a.dead)
                obstacles_.push_back(static_cast<Sprite*>(&a));
        });
    }
    Sprite body(*game.car()->image());
    body.setPixelCollision(true);

    int slowest = std::max(game.speed() - 3, 0);
    int step = std::max(slowest, 1);
    int end = (game.trackColumns() - 2) * kTileWidth - kApproach;
    std::vector<char> reach(kBottom - kTop + 1, 0), next(reach.size());
    auto flood = [&](int x, std::vector<char>& heights) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 1; i < int(heights.size()); ++i) {
                int up = pass == 0 ? i : int(heights.size()) - 1 - i;
                int from = pass == 0 ? up - 1 : up + 1;
                if (heights[size_t(from)] && !heights[size_t(up)] && free(body, x, kTop + up))
                    heights[size_t(up)] = 1;
            }
        }
    };
    // The car comes in at height 125 and may move up or down while it rolls in.
    if (free(body, kRolledIn, 125)) reach[size_t(125 - kTop)] = 1;
    flood(kRolledIn, reach);
    for (int x = kRolledIn + step; x <= end; x += step) {
        for (size_t i = 0; i < reach.size(); ++i) {
            bool from = false;
            int climb = slowest > 0 ? 3 : 0;
            for (int d = -climb; d <= climb && !from; ++d) {
                int j = int(i) + d;
                from = j >= 0 && j < int(reach.size()) && reach[size_t(j)];
            }
            next[i] = from && free(body, x, kTop + int(i));
        }
        if (slowest == 0) flood(x, next);
        std::swap(reach, next);
        if (std::find(reach.begin(), reach.end(), 1) == reach.end()) {
            wall_ = x;
            return;
        }
    }
}

// The car at (x, y): its probe points on drivable pixels and its picture
// clear of every fixed obstacle, pixel by pixel.
bool TrackPassage::free(Sprite& body, int x, int y) const {
    const TileMap& map = *game_.trackMap();
    for (const auto& probe : rules::kProbes) {
        if (map.lookup(x + int(probe[0]), y + int(probe[1])) != kDrivable) return false;
    }
    body.setPosition(float(x), float(y), 0);
    for (Sprite* obstacle : obstacles_) {
        if (std::abs(obstacle->pixelX() - x) < kNear && body.collidesWith(*obstacle)) return false;
    }
    return true;
}

}  // namespace quenby
