#include "runner/autopilot.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/sprite.h"
#include "engine/tile_map.h"
#include "game/car.h"
#include "game/encounter.h"
#include "game/game.h"
#include "platform/key_state.h"

namespace quenby {
namespace {

constexpr int kTopLane = 84;
constexpr int kBottomLane = 200;
constexpr int kLookAhead = 260;  // pixels of track the pilot plans for
constexpr int kMargin = 6;
constexpr int kCruiseX = 140;    // where the car likes to be in the view       // extra room kept around everything the car must miss

// Half the width and height of what a sprite shows.
struct HalfSize {
    float w, h;
};
HalfSize halfSize(const Sprite& s) {
    const Surface* image = s.image();
    return image ? HalfSize{image->width() / 2.0f, image->height() / 2.0f} : HalfSize{0, 0};
}

// Every live sprite of a group in the play world.
template <typename Visit>
void forEachSprite(Game& game, int group, Visit&& visit) {
    game.playWorld().actors().forEach([&](Actor& a) {
        if (a.group == group && a.category == CategorySprite && !a.dead)
            visit(static_cast<Sprite&>(a));
    });
}

}  // namespace

void Autopilot::holdOnly(int code) {
    for (int key : {vk::kUp, vk::kDown}) {
        if (key != code) keys_.release(key);
    }
    if (code) keys_.hold(code);
}

bool Autopilot::laneIsClear(Game& game, int y) const {
    const Car& car = *game.car();
    const TileMap& map = *game.trackMap();
    int x = int(car.position().x);
    for (int dx = -40; dx <= kLookAhead; dx += 10) {
        for (int dy : {-4, 0, 10, 20, 24}) {
            if (map.lookup(x + dx, y + dy) != kDrivable) return false;
        }
    }
    // Anything the car must miss whose extent meets the lane while the car
    // passes it; a walking obstacle is taken where it will be by then.
    HalfSize carHalf = halfSize(car);
    float speed = float(std::max(game.speed(), 1));
    bool blocked = false;
    for (int group : {GroupTeacher, GroupFixedObstacle, GroupCrossingObstacle}) {
        forEachSprite(game, group, [&](Sprite& s) {
            HalfSize half = halfSize(s);
            float ahead = s.position().x - car.position().x;
            if (ahead < -(carHalf.w + half.w) || ahead > kLookAhead) return;
            float clearance = carHalf.h + half.h + kMargin;
            float ticks = std::max(ahead + carHalf.w + half.w, 0.0f) / speed;
            // A crossing obstacle that stands still may start walking at any tick.
            float vy = s.velocity.y;
            if (group == GroupCrossingObstacle && vy == 0) vy = s.position().y < 100 ? speed : -speed;
            float from = s.position().y, to = from + vy * ticks;
            if (float(y) > std::min(from, to) - clearance && float(y) < std::max(from, to) + clearance) {
                blocked = true;
            }
        });
    }
    return !blocked;
}

std::optional<int> Autopilot::chooseLane(Game& game, int wantedY) const {
    // The clear lane nearest to the wanted one, searched outwards.
    for (int step = 0; step <= kBottomLane - kTopLane; step += 4) {
        for (int y : {wantedY + step, wantedY - step}) {
            if (y >= kTopLane && y <= kBottomLane && laneIsClear(game, y)) return y;
        }
    }
    return std::nullopt;
}

void Autopilot::steer(Game& game) {
    const Car* car = game.car();
    if (!car || game.currentWorld() != &game.playWorld() || game.levelEnding()) {
        holdOnly(0);
        keys_.release(vk::kRight);
        keys_.tap(vk::kSpace);  // leaves the title and the interlude
        return;
    }
    float carX = car->position().x, carY = car->position().y;
    int wantedY = 125;

    // A freed girl ahead: drive along the pavement edge to collect her.
    bool collecting = false;
    game.playWorld().actors().forEach([&](Actor& a) {
        if (a.group != GroupEncounter || a.dead) return;
        auto& encounter = static_cast<Encounter&>(a);
        if (!encounter.girl) return;
        float ahead = encounter.girl->position().x - carX;
        if (encounter.served && ahead > -10 && ahead < 200) {
            wantedY = int(encounter.girl->position().y) - 8;
            collecting = true;
        }
    });

    // A guarded girl's nerd at the right distance: throw a can at him. The can
    // falls a third as fast as it flies, from 10 pixels below the car.
    if (throwCooldown_ > 0) --throwCooldown_;
    forEachSprite(game, GroupNerd, [&](Sprite& nerd) {
        float ahead = nerd.position().x - carX;
        float reach = 3.0f * (nerd.position().y - carY - 10.0f);
        if (!nerd.animating() && nerd.frame() != 3 && throwCooldown_ == 0 &&
            std::fabs(ahead - reach) < 12) {
            keys_.tap(vk::kSpace);
            throwCooldown_ = 8;
        }
    });

    // With no clear lane ahead, hold back and let it pass.
    std::optional<int> lane =
        collecting && laneIsClear(game, wantedY) ? wantedY : chooseLane(game, wantedY);
    // Cruise some way into the view, so that there is room to hold back.
    int screenX = int(carX - game.trackMap()->position().x);
    keys_.release(vk::kLeft);
    keys_.release(vk::kRight);
    if (!lane) {
        keys_.hold(vk::kLeft);
    } else if (screenX < kCruiseX) {
        keys_.hold(vk::kRight);
    }
    int target = lane.value_or(int(carY));
    if (carY < float(target) - 2) {
        holdOnly(vk::kDown);
    } else if (carY > float(target) + 2) {
        holdOnly(vk::kUp);
    } else {
        holdOnly(0);
    }
}

}  // namespace quenby
