// The autopilot's plan, every tick:
// - Reading the road: every obstacle and how it moves (a teacher a paper
//   ball is bound for slides away from the hit on), the crossing walkers that
//   still wait and may set off, the girls and when each will be free (a can
//   on its way to her nerd, then his drink).
// - Throws: Space when a can thrown now would serve a nerd or a ball would
//   knock over a teacher.
// - Ways of driving: how the horizontal keys are held over the next 90
//   ticks (keep pace, press on, hold back, and two mixes), each played out by
//   the play tick's rules.
// - The lane grid of each way: the heights the car can reach, tick by tick;
//   the cells where it would crash, the chance that a waiting walker meets
//   it, the free girls it would collect, the cells from which a ball knocks
//   the next teacher over (the path then goes on without him). Its cheapest
//   path gives the first step up or down.
// - Steering: the cheapest way of driving and its first step; when every
//   path meets something, the same again with less room to spare.
#include "game/autopilot.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/keyboard_controller.h"
#include "engine/sprite.h"
#include "engine/tile_map.h"
#include "game/car.h"
#include "game/encounter.h"
#include "game/game.h"
#include "game/play_rules.h"
#include "gfx/image_list.h"
#include "gfx/surface.h"

namespace quenby {

using Extent = Autopilot::Extent;

namespace {

// The play tick's rules, as the pilot predicts them: the game's own numbers.
using namespace rules;
constexpr float kGroundHalf = 4;  // the paper ball's ground box is 8 x 8
constexpr float kWalkerStartChance = 1.0f / kCrossingStartOdds;  // per tick, once on screen
constexpr int kNever = std::numeric_limits<int>::max();

// The pilot's own choices.
constexpr int kHorizon = 90;                         // ticks planned ahead
constexpr int kHighestLane = 72, kLowestLane = 207;  // the car's y; the probes decide
constexpr float kHomeLane = 142;                     // mid-road: room to dodge either way
constexpr int kHomeScreenX = 190;                    // where the car keeps pace in the view
// Room kept around everything the car must miss; where that leaves no way
// through, boxes may overlap a little: the pictures' corners are round, so
// boxes a pixel or two into each other seldom share a solid pixel.
constexpr float kMargin = 2, kSqueeze = -2;
constexpr float kAimInset = 3;  // a throw must reach this far into its target
constexpr float kCrashCost = 1000;
constexpr float kGirlValue = 80;
constexpr float kShadowCost = 0.05f;  // per tick right before an obstacle
constexpr int kShadowTicks = 30;
constexpr int kShadowHorizon = 60;     // ties further out are settled later
constexpr float kOffHomeCost = 0.01f;  // per pixel from the home lane at the horizon
constexpr float kBehindCost = 0.005f;  // per pixel behind the home x in the view, per tick

struct Point2 {
    float x, y;
};

Extent unite(const Extent& a, const Extent& b) {
    if (a.right < a.left) return b;
    if (b.right < b.left) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Whether [a0, a1] and [b0, b1] overlap with `margin` to spare (a negative
// margin asks for that much overlap).
bool spansMeet(float a0, float a1, float b0, float b1, float margin) {
    return a0 - margin <= b1 && b0 <= a1 + margin;
}

bool overlaps(float ax, float ay, const Extent& a, float bx, float by, const Extent& b,
              float margin) {
    return spansMeet(ax + a.left, ax + a.right, bx + b.left, bx + b.right, margin) &&
           spansMeet(ay + a.top, ay + a.bottom, by + b.top, by + b.bottom, margin);
}

enum class Kind { Teacher, FixedObstacle, Crosser, Nerd };

// Something on the road, as it will move: from (x, y) with velocity
// (vx, vy), which changes to (afterVx, afterVy) from tick changeAt on, as a
// teacher's does when a paper ball knocks him over.
struct Mover {
    Kind kind = Kind::FixedObstacle;
    float x = 0, y = 0;
    Extent extent;
    float vx = 0, vy = 0;
    int changeAt = kNever;
    float afterVx = 0, afterVy = 0;
    bool standing = false;  // a teacher who can still be knocked over
    int girl = -1;          // a nerd no can is bound for yet: his girl

    Point2 at(int tick) const {
        int before = std::min(tick, changeAt), after = tick - before;
        return {x + vx * float(before) + afterVx * float(after),
                y + vy * float(before) + afterVy * float(after)};
    }
};

// A crossing walker still waiting at the road's edge: from tick
// earliestStart on it may set off at any tick, then walks at vy.
struct Walker {
    float x, y;
    Extent extent;
    float vy;
    int earliestStart;
};

// A guarded girl; the pick-up zone collects her from tick freeAt on (kNever
// while no can is bound for her nerd).
struct Girl {
    float x, y;
    Extent box;
    int freeAt;
};

// A can or a paper ball's ground box, flying straight from tick `start` on.
struct Flight {
    float x, y, vx, vy;
    Extent extent;
    int start;
};

// Where the car is at the end of a tick, and the view's scroll position.
struct CarStep {
    float x, y, mapX;
};

}  // namespace

// What the pilot knows of the road: the car, everything it must miss, the
// walkers that may set off and the girls to collect.
struct Autopilot::Forecast {
    const TileMap* map = nullptr;
    Autopilot::TrackCache* track = nullptr;
    float speed = 3;
    float mapX = 0, lastScroll = 0;
    bool cameraMoving = false;
    float approachX = 0;  // beyond this the game steers the car to the school
    CarStep car{};        // y: the car's height without the idle shake
    float carY = 0;       // its height now
    Extent carExtent, pickupZone;
    std::vector<Mover> obstacles;  // teachers, fixed and walking crossing obstacles
    std::vector<Mover> nerds;
    std::vector<Walker> walkers;
    std::vector<Girl> girls;
    int cansInFlight = 0, papersInFlight = 0;
    int drinkTicks = 0;      // from a can's hit to his girl being free
    float margin = kMargin;  // room kept around everything the car must miss

    float mapXAt(int tick) const {
        return cameraMoving ? std::min(mapX + speed * float(tick), lastScroll) : mapX;
    }
};

using Forecast = Autopilot::Forecast;

// The probe points reach the same track pixels over and over, tick after
// tick and plan after plan: for each column of the map, the heights at
// which a car would have a probe point there on a solid pixel are read from
// the map once per track.
class Autopilot::TrackCache {
public:
    static constexpr int kTop = 64, kRows = 160;  // the car heights kept: 64 .. 223
    using Heights = std::bitset<kRows>;

    // Forgets everything when the map holds another track than before.
    void follow(const TileMap& map) {
        std::vector<std::int32_t> cells;
        for (int c = 0; c < map.columns(); ++c) {
            for (int row = 0; row < map.rows(); ++row) cells.push_back(map.cell(c, row));
        }
        if (cells == cells_) return;
        cells_ = std::move(cells);
        columns_.assign(size_t(std::max(map.mapWidth(), 0)), {});
        known_.assign(columns_.size(), false);
    }

    // Bit y − kTop: a car at height y, or shaken a pixel lower, has the
    // probe point of this column or the one 20 pixels below on a solid pixel.
    Heights blockedAt(const TileMap& map, int x) {
        if (x < 0 || x >= int(columns_.size())) {
            // Off the map every pixel has the map's outside value.
            return map.lookup(x, kTop) == kDrivable ? Heights{} : ~Heights{};
        }
        if (!known_[size_t(x)]) {
            constexpr int kLow = int(kProbeDy);
            std::vector<bool> solid(kRows + kLow + 1);
            for (size_t row = 0; row < solid.size(); ++row)
                solid[row] = map.lookup(x, kTop + int(row)) != kDrivable;
            Heights& blocked = columns_[size_t(x)];
            for (size_t i = 0; i < kRows; ++i) {
                blocked[i] = solid[i] || solid[i + 1] || solid[i + kLow] || solid[i + kLow + 1];
            }
            known_[size_t(x)] = true;
        }
        return columns_[size_t(x)];
    }

private:
    std::vector<std::int32_t> cells_;
    std::vector<Heights> columns_;
    std::vector<bool> known_;
};

namespace {

// Every live sprite of a group in the play world, also those added this tick.
template <typename Visit>
void forEachSprite(Game& game, int group, Visit&& visit) {
    for (const ActorList* list : {&game.playWorld().actors(), &game.playWorld().pendingActors()}) {
        list->forEach([&](Actor& a) {
            if (a.group == group && a.category == CategorySprite && !a.dead)
                visit(static_cast<Sprite&>(a));
        });
    }
}

// The collision box of a sprite's current frame, around its position.
Extent frameBox(const Sprite& s) {
    const Box& box = s.boxInFrame();
    return {float(box.left - s.hotSpot().x), float(box.top - s.hotSpot().y),
            float(box.right - s.hotSpot().x), float(box.bottom - s.hotSpot().y)};
}

// --- Ways of driving ---------------------------------------------------------

enum class Horizontal { PressOn, KeepPace, HoldBack };

// How the horizontal keys are held over the horizon: `first` for `ticks`
// ticks, then `then`; each has a small cost that settles equal paths.
struct Pace {
    Horizontal first;
    int ticks;
    Horizontal then;
    float cost;
};

constexpr Pace kPaces[] = {
    {Horizontal::KeepPace, 0, Horizontal::KeepPace, 0},
    {Horizontal::PressOn, kHorizon, Horizontal::PressOn, 0.3f},
    {Horizontal::HoldBack, kHorizon, Horizontal::HoldBack, 0.6f},
    {Horizontal::PressOn, 20, Horizontal::HoldBack, 0.3f},
    {Horizontal::HoldBack, 15, Horizontal::KeepPace, 0.6f},
};
constexpr int kPaceCount = int(std::size(kPaces));
constexpr float kPaceChangeCost = 0.5f;

// The world's move in a tick: the car at its own velocity, the view after
// the camera.
CarStep worldMove(CarStep s, const Forecast& f) {
    s.x += f.speed;
    if (f.cameraMoving) s.mapX = std::min(s.mapX + f.speed, f.lastScroll);
    return s;
}

// The horizontal key (−1, 0, +1) held in the tick that starts at `now`.
int horizontalKey(Horizontal h, const CarStep& now, const Forecast& f) {
    CarStep moved = worldMove(now, f);
    switch (h) {
        case Horizontal::PressOn:
            return 1;
        case Horizontal::HoldBack:
            return -1;
        case Horizontal::KeepPace:
            break;
    }
    return truncateToPixel(moved.x - moved.mapX) < kHomeScreenX ? 1 : 0;
}

// One tick of the car with the horizontal key held, by the play tick's
// own steering rule (the lane is the grid's business).
CarStep advance(const CarStep& now, int key, const Forecast& f) {
    CarStep s = worldMove(now, f);
    int screenX = truncateToPixel(s.x - s.mapX);
    s.x += carDx(steerAlong(key, screenX, s.mapX < f.lastScroll));
    return s;
}

// The car's x and the view's position at the end of each tick (element
// t − 1 for tick t), until the game takes over the steering.
std::vector<CarStep> driveAlong(const Pace& pace, const Forecast& f) {
    std::vector<CarStep> steps;
    steps.reserve(kHorizon);
    CarStep s = f.car;
    for (int t = 1; t <= kHorizon && s.x <= f.approachX; ++t) {
        s = advance(s, horizontalKey(t <= pace.ticks ? pace.first : pace.then, s, f), f);
        steps.push_back(s);
    }
    return steps;
}

// --- The lane grid -----------------------------------------------------------

// How much a crash so many ticks ahead weighs now: fully while there is no
// time to react, less further out, where a later path may still avoid it.
float urgency(int tick) {
    constexpr int kReaction = 12;
    return tick <= kReaction ? 1.0f
                             : std::max(0.2f, 1.0f - float(tick - kReaction) / float(kHorizon));
}

// What makes a cell a crash.
enum Blocker : std::uint8_t {
    kTrack = 1,     // a probe point on a solid track pixel
    kObstacle = 2,  // an obstacle
    kTarget = 4,    // the teacher the car may knock over first
};

// The car's lanes: the heights it can reach from its y in steps of 3, by
// tick. A cell that crashes ends the path there. A path that passes a cell
// from which a paper ball knocks the target teacher over goes on without
// him.
class LaneGrid {
public:
    LaneGrid(float carY, int ticks) : carY_(carY), ticks_(ticks) {
        low_ = int(std::ceil((kHighestLane - carY) / kCarStep));
        high_ = int(std::floor((kLowestLane - carY) / kCarStep));
        cells_.assign(size_t(ticks) * size_t(lanes()), Cell{});
    }

    int ticks() const { return ticks_; }
    int lanes() const { return high_ - low_ + 1; }
    float y(int lane) const { return carY_ + kCarStep * float(lane + low_); }
    int currentLane() const { return -low_; }
    // The lanes whose height lies in [low, high].
    std::pair<int, int> lanesBetween(float low, float high) const {
        int first = std::max(0, int(std::ceil((low - y(0)) / kCarStep)));
        int last = std::min(lanes() - 1, int(std::floor((high - y(0)) / kCarStep)));
        return {first, last};
    }

    void block(int tick, int lane, Blocker by) {
        at(tick, lane).blockers |= by;
        targeted_ = targeted_ || by == kTarget;
    }
    bool blocked(int tick, int lane) { return at(tick, lane).blockers != 0; }
    void allowShot(int tick, int lane) {
        at(tick, lane).shot = true;
        targeted_ = true;
    }
    void add(int tick, int lane, float cost) { at(tick, lane).cost += cost; }

    // Cells shortly before an obstacle, in its lane or next to it, cost a
    // little: the car gets out of the way early, not at the last moment.
    void addShadows() {
        std::vector<int> nextObstacle(size_t(lanes()), kNever);
        int soonest = kNever;
        for (int t = ticks_; t >= 1; --t) {
            for (int lane = 0; lane < lanes(); ++lane) {
                if (at(t, lane).blockers & (kObstacle | kTarget)) {
                    nextObstacle[size_t(lane)] = t;
                    soonest = t;
                }
            }
            if (t > kShadowHorizon || soonest - t >= kShadowTicks) continue;
            for (int lane = 0; lane < lanes(); ++lane) {
                float shadow = shadowOf(nextObstacle[size_t(lane)], t);
                if (lane > 0)
                    shadow = std::max(shadow, shadowOf(nextObstacle[size_t(lane) - 1], t) / 2);
                if (lane + 1 < lanes())
                    shadow = std::max(shadow, shadowOf(nextObstacle[size_t(lane) + 1], t) / 2);
                at(t, lane).cost += kShadowCost * shadow;
            }
        }
    }

    // The cheapest path from the car's lane and its first step (−1 up, 0,
    // +1 down): each tick the car moves a lane up, down or stays.
    std::pair<float, int> bestPath() const {
        if (ticks_ == 0) return {0, 0};
        // The cheapest ways on from each lane of the next tick (nothing beyond
        // the horizon), with the target still standing and knocked over.
        std::vector<float> nextStanding(size_t(lanes()), 0.0f), nextKnocked(nextStanding);
        std::vector<float> standing(nextStanding.size()), knocked(nextStanding.size());
        for (int t = ticks_; t >= 1; --t) {
            float crash = kCrashCost * urgency(t);
            for (int lane = 0; lane < lanes(); ++lane) {
                const Cell& c = cells_[index(t, lane)];
                size_t i = size_t(lane);
                if (targeted_) {  // without a target both ways are the same
                    knocked[i] =
                        (c.blockers & ~kTarget) ? crash : c.cost + cheapest(nextKnocked, lane);
                }
                if (c.blockers) {
                    standing[i] = crash;
                } else {
                    standing[i] = c.cost + cheapest(c.shot ? nextKnocked : nextStanding, lane);
                }
            }
            std::swap(standing, nextStanding);
            std::swap(knocked, nextKnocked);
        }
        int first = 0;
        float best = std::numeric_limits<float>::infinity();
        for (int step : {0, -1, 1}) {
            int lane = currentLane() + step;
            if (lane < 0 || lane >= lanes() || nextStanding[size_t(lane)] >= best) continue;
            best = nextStanding[size_t(lane)];
            first = step;
        }
        return {best, first};
    }

private:
    struct Cell {
        float cost = 0;
        std::uint8_t blockers = 0;
        bool shot = false;  // a paper ball from here knocks the target over in time
    };
    size_t index(int tick, int lane) const {
        return size_t(tick - 1) * size_t(lanes()) + size_t(lane);
    }
    Cell& at(int tick, int lane) { return cells_[index(tick, lane)]; }
    static float shadowOf(int obstacleTick, int tick) {
        int ahead = obstacleTick - tick;  // kNever stays far beyond the reach
        return ahead < kShadowTicks ? 1 - float(ahead) / kShadowTicks : 0;
    }
    float cheapest(const std::vector<float>& next, int lane) const {
        float best = next[size_t(lane)];
        if (lane > 0) best = std::min(best, next[size_t(lane) - 1]);
        if (lane + 1 < lanes()) best = std::min(best, next[size_t(lane) + 1]);
        return best;
    }

    float carY_;
    int ticks_;
    int low_ = 0, high_ = 0;
    bool targeted_ = false;  // some cell is the target's or a shot at him
    std::vector<Cell> cells_;
};

void markCrashes(LaneGrid& grid, const std::vector<CarStep>& steps, const Forecast& f,
                 const Mover* target) {
    using TrackCache = Autopilot::TrackCache;
    static_assert(kHighestLane >= TrackCache::kTop &&
                  kLowestLane < TrackCache::kTop + TrackCache::kRows);
    std::vector<int> heights(size_t(grid.lanes()));
    for (int lane = 0; lane < grid.lanes(); ++lane)
        heights[size_t(lane)] = truncateToPixel(grid.y(lane));
    for (int t = 1; t <= grid.ticks(); ++t) {
        const CarStep& s = steps[size_t(t) - 1];
        // An obstacle level with the car blocks the lanes whose rows meet its own.
        for (const Mover& m : f.obstacles) {
            Point2 p = m.at(t);
            if (!spansMeet(s.x + f.carExtent.left, s.x + f.carExtent.right, p.x + m.extent.left,
                           p.x + m.extent.right, f.margin)) {
                continue;
            }
            auto [first, last] =
                grid.lanesBetween(p.y + m.extent.top - f.carExtent.bottom - f.margin,
                                  p.y + m.extent.bottom - f.carExtent.top + f.margin);
            Blocker by = &m == target ? kTarget : kObstacle;
            for (int lane = first; lane <= last; ++lane) grid.block(t, lane, by);
        }
        // The probe points ahead of the car and behind it.
        TrackCache::Heights blocked = f.track->blockedAt(*f.map, truncateToPixel(s.x - kProbeDx)) |
                                      f.track->blockedAt(*f.map, truncateToPixel(s.x + kProbeDx));
        for (int lane = 0; lane < grid.lanes(); ++lane) {
            if (blocked[size_t(heights[size_t(lane)] - TrackCache::kTop)])
                grid.block(t, lane, kTrack);
        }
    }
}

// The chance that a waiting walker meets a car that keeps to height y while
// level with it from tick t1 to t2. The walker is faster than the car's
// climb, so it misses only when it has passed the car's rows by t1 or has
// not reached them by t2; each start tick has the chance of a walker that
// sets off with kWalkerStartChance per tick.
float walkerChance(const Walker& w, const Forecast& f, float y, int t1, int t2) {
    // Heights along the walker's way, so that it walks towards larger values.
    float sign = w.vy > 0 ? 1.0f : -1.0f, pace = std::fabs(w.vy);
    float carNear =
        std::min(sign * (y + f.carExtent.top), sign * (y + f.carExtent.bottom)) - f.margin;
    float carFar =
        std::max(sign * (y + f.carExtent.top), sign * (y + f.carExtent.bottom)) + f.margin;
    float walkerBack = std::min(sign * w.extent.top, sign * w.extent.bottom);
    float walkerFront = std::max(sign * w.extent.top, sign * w.extent.bottom);
    float from = sign * w.y;
    // Set off at tick k, it is at from + pace (t − k) at tick t.
    int first = int(std::ceil(float(t1) - (carFar - walkerBack - from) / pace));
    int last = int(std::floor(float(t2) - (carNear - walkerFront - from) / pace));
    first = std::max(first, w.earliestStart);
    last = std::min(last, t2 - 1);
    if (last < first) return 0;
    float stay = 1 - kWalkerStartChance;
    return std::pow(stay, float(first - w.earliestStart)) -
           std::pow(stay, float(last + 1 - w.earliestStart));
}

// Spreads each walker's chance of meeting the car over the ticks it is
// level with the car, at every height.
void addWalkerRisk(LaneGrid& grid, const std::vector<CarStep>& steps, const Walker& w,
                   const Forecast& f) {
    int t1 = 0, t2 = 0;
    for (int t = 1; t <= grid.ticks(); ++t) {
        const CarStep& s = steps[size_t(t) - 1];
        if (!spansMeet(s.x + f.carExtent.left, s.x + f.carExtent.right, w.x + w.extent.left,
                       w.x + w.extent.right, f.margin)) {
            continue;
        }
        if (t1 == 0) t1 = t;
        t2 = t;
    }
    if (t1 == 0 || t2 <= w.earliestStart) return;
    float share = kCrashCost * urgency(t1) / float(t2 - t1 + 1);
    for (int lane = 0; lane < grid.lanes(); ++lane) {
        float chance = walkerChance(w, f, grid.y(lane), t1, t2);
        if (chance <= 0) continue;
        for (int t = t1; t <= t2; ++t) grid.add(t, lane, share * chance);
    }
}

// The cells from which a paper ball knocks the target over before the car
// can reach him, the car pressing on: he must be on screen, and the ball
// (3 x speed) must cover the way to him faster than the car's front.
void markShots(LaneGrid& grid, const std::vector<CarStep>& steps, const Mover& target,
               const Forecast& f) {
    float ballSpeed = 3 * f.speed, carSpeed = f.speed + kCarStep;
    float reach = target.extent.left - f.carExtent.right - f.margin;  // front to his side
    for (int t = 1; t <= grid.ticks(); ++t) {
        const CarStep& s = steps[size_t(t) - 1];
        float ahead = target.x - s.x;
        bool inTime = ahead / ballSpeed < (ahead + reach) / carSpeed;
        if (!inTime || target.x + target.extent.left - s.mapX >= kScreenWidth) continue;
        for (int lane = 0; lane < grid.lanes(); ++lane) {
            float ground = grid.y(lane) + kPaperDy + kGroundDy;
            if (spansMeet(ground - kGroundHalf, ground + kGroundHalf - 1,
                          target.y + target.extent.top, target.y + target.extent.bottom,
                          -kAimInset)) {
                grid.allowShot(t, lane);
            }
        }
    }
}

// The nearest standing teacher ahead, whom a ball could still knock over.
const Mover* nextTeacher(const Forecast& f) {
    const Mover* next = nullptr;
    if (f.papersInFlight >= kMaxPapers) return next;
    for (const Mover& m : f.obstacles) {
        if (m.kind == Kind::Teacher && m.standing && m.x > f.car.x && (!next || m.x < next->x))
            next = &m;
    }
    return next;
}

// Spreads the value of a free girl over the cells where the pick-up zone
// touches her.
void addPickup(LaneGrid& grid, const std::vector<CarStep>& steps, const Girl& g,
               const Forecast& f) {
    constexpr float kInset = 2;
    std::vector<int> ticks;
    for (int t = std::max(g.freeAt, 1); t <= grid.ticks(); ++t) {
        const CarStep& s = steps[size_t(t) - 1];
        if (spansMeet(s.x + f.pickupZone.left, s.x + f.pickupZone.right, g.x + g.box.left,
                      g.x + g.box.right, -kInset)) {
            ticks.push_back(t);
        }
    }
    for (int lane = 0; lane < grid.lanes(); ++lane) {
        float y = grid.y(lane);
        if (!spansMeet(y + f.pickupZone.top, y + f.pickupZone.bottom, g.y + g.box.top,
                       g.y + g.box.bottom, -kInset)) {
            continue;
        }
        for (int t : ticks) grid.add(t, lane, -kGirlValue / float(ticks.size()));
    }
}

// The car should end the horizon mid-road, where it can dodge either way.
void addEndOfHorizon(LaneGrid& grid) {
    if (grid.ticks() == 0) return;
    for (int lane = 0; lane < grid.lanes(); ++lane)
        grid.add(grid.ticks(), lane, kOffHomeCost * std::fabs(grid.y(lane) - kHomeLane));
}

// Holding back uses up the room to hold back again, and only puts off what
// lies ahead: it costs for every tick and pixel the car is behind home.
float holdingBackCost(const std::vector<CarStep>& steps) {
    float cost = 0;
    for (const CarStep& s : steps) cost += std::max(0.0f, float(kHomeScreenX) - (s.x - s.mapX));
    return kBehindCost * cost;
}

// The best path for one way of driving: its cost and its first step.
std::pair<float, int> bestPathFor(const Pace& pace, const Forecast& f) {
    std::vector<CarStep> steps = driveAlong(pace, f);
    LaneGrid grid(f.car.y, int(steps.size()));
    const Mover* target = nextTeacher(f);
    markCrashes(grid, steps, f, target);
    if (target) markShots(grid, steps, *target, f);
    grid.addShadows();
    for (const Walker& w : f.walkers) addWalkerRisk(grid, steps, w, f);
    for (const Girl& g : f.girls) addPickup(grid, steps, g, f);
    addEndOfHorizon(grid);
    auto [cost, step] = grid.bestPath();
    return {cost + pace.cost + holdingBackCost(steps), step};
}

// The way of driving and the first vertical step of the cheapest path.
struct Choice {
    float cost = std::numeric_limits<float>::infinity();
    int pace = 0;
    int vertical = 0;
    bool operator<(const Choice& other) const { return cost < other.cost; }
};

Choice choose(const Forecast& f, int previousPace) {
    Choice best;
    for (int i = 0; i < kPaceCount; ++i) {
        auto [cost, step] = bestPathFor(kPaces[i], f);
        if (i != previousPace) cost += kPaceChangeCost;
        if (cost < best.cost) best = {cost, i, step};
    }
    return best;
}

// --- Throws ------------------------------------------------------------------

// The first of `things` a flight meets (a nerd or a teacher only when it
// reaches kAimInset into him) before it leaves the screen, and when.
struct Hit {
    Mover* thing = nullptr;
    int tick = kNever;
};

Hit firstHit(const Flight& flight, const std::vector<Mover*>& things, const Forecast& f) {
    float halfW = (flight.extent.right - flight.extent.left + 1) / 2;
    float halfH = (flight.extent.bottom - flight.extent.top + 1) / 2;
    for (int t = flight.start + 1; t <= kHorizon; ++t) {
        float x = flight.x + flight.vx * float(t - flight.start);
        float y = flight.y + flight.vy * float(t - flight.start);
        for (Mover* m : things) {
            float inset = m->kind == Kind::Nerd || m->kind == Kind::Teacher ? -kAimInset : 0;
            Point2 p = m->at(t);
            if (overlaps(x, y, flight.extent, p.x, p.y, m->extent, inset)) return {m, t};
        }
        float screenX = x - f.mapXAt(t);
        if (screenX - halfW >= kScreenWidth || screenX + halfW <= 0 || y + halfH <= 0 ||
            y - halfH >= kScreenHeight) {
            break;
        }
    }
    return {};
}

// Follows a can to the first thing it hits. A nerd it serves frees his girl
// some ticks later; gives whether it serves one no other can is bound for.
bool followCan(const Flight& can, Forecast& f) {
    std::vector<Mover*> things;
    for (Mover& m : f.nerds) things.push_back(&m);
    for (Mover& m : f.obstacles) {
        if (m.kind != Kind::Teacher) things.push_back(&m);
    }
    Hit hit = firstHit(can, things, f);
    if (!hit.thing || hit.thing->girl < 0) return false;
    Girl& girl = f.girls[size_t(hit.thing->girl)];
    girl.freeAt = std::min(girl.freeAt, hit.tick + f.drinkTicks);
    hit.thing->girl = -1;
    return true;
}

// Follows a paper ball's ground box to the first thing it hits; a teacher
// it knocks over slides away from the car from then on. Gives whether it
// knocks over one no other ball is bound for.
bool followPaper(const Flight& paper, Forecast& f) {
    std::vector<Mover*> things;
    for (Mover& m : f.obstacles) {
        if (m.kind == Kind::Teacher || m.kind == Kind::Crosser) things.push_back(&m);
    }
    Hit hit = firstHit(paper, things, f);
    if (!hit.thing || !hit.thing->standing) return false;
    Mover& teacher = *hit.thing;
    float away = f.carY > teacher.y ? -1.0f : 1.0f;
    teacher.changeAt = hit.tick;
    teacher.afterVx = 2 * f.speed + 2;
    teacher.afterVy = away * 2 * f.speed;
    teacher.standing = false;
    return true;
}

// A can thrown at the end of the coming tick from the car there.
Flight canFrom(const CarStep& car, const Forecast& f) {
    float v = 2 * f.speed + 2;
    return {car.x, car.y + kCanDy, v, v / 3, {-4, -6, 3, 5}, 1};
}

// The ground box of a ball at (x, y): the part that does the hitting.
Flight groundBoxOf(float x, float y, float vx, int start) {
    constexpr float h = kGroundHalf;
    return {x, y + kGroundDy, vx, 0, {-h, -h, h - 1, h - 1}, start};
}

Flight paperFrom(const CarStep& car, const Forecast& f) {
    return groundBoxOf(car.x + kPaperDx, car.y + kPaperDy, 3 * f.speed, 1);
}

}  // namespace

// --- Reading the road --------------------------------------------------------

Autopilot::Autopilot() : track_(std::make_unique<TrackCache>()) {}

Autopilot::~Autopilot() = default;

Extent Autopilot::solidExtent(const Surface& image) {
    auto known = extents_.find(&image);
    if (known != extents_.end()) return known->second;
    Extent e;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) >> 24) <= Surface::kSolidAlpha) continue;
            float px = float(x - image.anchorX), py = float(y - image.anchorY);
            e = unite(e, Extent{px, py, px, py});
        }
    }
    extents_.emplace(&image, e);
    return e;
}

// The solid pixels of the sprite's picture and of every frame it may turn to.
Extent Autopilot::extentOf(const Sprite& sprite) {
    Extent e = sprite.image() ? solidExtent(*sprite.image()) : Extent{};
    if (ImageList* frames = sprite.frames()) {
        for (int i = sprite.firstFrame(); i <= sprite.lastFrame(); ++i) {
            if (const Surface* frame = frames->frame(i)) e = unite(e, solidExtent(*frame));
        }
    }
    return e;
}

Forecast Autopilot::readRoad(Game& game) {
    Forecast f;
    const Car& car = *game.car();
    f.map = game.trackMap();
    track_->follow(*f.map);
    f.track = track_.get();
    f.speed = float(game.speed());
    f.mapX = f.map->position().x;
    f.lastScroll = float(game.trackColumns() * kTileWidth - kScreenWidth);
    f.cameraMoving = car.position().x >= kRollInX;
    f.approachX = float((game.trackColumns() - 2) * kTileWidth - kApproachDistance);
    // The idle shake moves the car a pixel down and back up on alternate
    // ticks: the plans are made for the upper of the two heights, and the
    // car takes up one row more.
    f.carY = car.position().y;
    f.car = {car.position().x, f.carY - (idleShakeUp ? 1.0f : 0.0f), f.mapX};
    f.carExtent = extentOf(car);
    f.carExtent.bottom += 1;
    forEachSprite(game, GroupPickupZone, [&](Sprite& zone) {
        Extent box = frameBox(zone);
        const Vec3& at = zone.chainOffset();
        f.pickupZone = {box.left + at.x, box.top + at.y, box.right + at.x, box.bottom + at.y};
    });
    readObstacles(game, f);
    readEncounters(game, f);
    readFlights(game, f);
    return f;
}

void Autopilot::readObstacles(Game& game, Forecast& f) {
    auto mover = [&](Kind kind, const Sprite& s) {
        Mover m;
        m.kind = kind;
        m.x = s.position().x;
        m.y = s.position().y;
        m.extent = extentOf(s);
        m.vx = s.velocity.x;
        m.vy = s.velocity.y;
        m.standing = kind == Kind::Teacher && m.vx == 0 && m.vy == 0;
        return m;
    };
    forEachSprite(game, GroupTeacher,
                  [&](Sprite& s) { f.obstacles.push_back(mover(Kind::Teacher, s)); });
    forEachSprite(game, GroupFixedObstacle,
                  [&](Sprite& s) { f.obstacles.push_back(mover(Kind::FixedObstacle, s)); });
    forEachSprite(game, GroupCrossingObstacle, [&](Sprite& s) {
        if (s.velocity.y != 0) {
            f.obstacles.push_back(mover(Kind::Crosser, s));
            return;
        }
        // A waiting walker may set off once it is on screen, towards the far side.
        float halfWidth = s.image() ? float(s.image()->width() / 2) : 0;
        for (int t = 1; t <= kHorizon; ++t) {
            if (s.position().x - halfWidth - f.mapXAt(t) >= kScreenWidth) continue;
            float vy = s.position().y < 100 ? f.speed : -f.speed;
            f.walkers.push_back({s.position().x, s.position().y, extentOf(s), vy, t});
            break;
        }
    });
}

void Autopilot::readEncounters(Game& game, Forecast& f) {
    game.playWorld().actors().forEach([&](Actor& a) {
        if (a.group != GroupEncounter || a.category != CategoryActor || a.dead) return;
        auto& encounter = static_cast<Encounter&>(a);
        if (!encounter.girl || !encounter.nerd || encounter.done) return;
        const Sprite& nerd = *encounter.nerd;
        int period = nerd.frameDelay() + 1;  // ticks per frame of his drink
        f.drinkTicks = 2 * period + 1;
        int freeAt = kNever;
        if (encounter.served) {
            freeAt = 1;
        } else if (nerd.animating()) {
            freeAt = (period - nerd.frameTick()) + (2 - nerd.frame()) * period + 1;
        }
        const Sprite& girl = *encounter.girl;
        f.girls.push_back({girl.position().x, girl.position().y, frameBox(girl), freeAt});
        Mover m;
        m.kind = Kind::Nerd;
        m.x = nerd.position().x;
        m.y = nerd.position().y;
        m.extent = extentOf(nerd);
        if (!encounter.served && !nerd.animating()) m.girl = int(f.girls.size()) - 1;
        f.nerds.push_back(m);
    });
}

// What is in the air now: cans bound for nerds, balls bound for teachers.
void Autopilot::readFlights(Game& game, Forecast& f) {
    forEachSprite(game, GroupCan, [&](Sprite& can) {
        ++f.cansInFlight;
        followCan(
            {can.position().x, can.position().y, can.velocity.x, can.velocity.y, extentOf(can), 0},
            f);
    });
    forEachSprite(game, GroupPaper, [&](Sprite& ball) {
        ++f.papersInFlight;
        followPaper(groundBoxOf(ball.position().x, ball.position().y, ball.velocity.x, 0), f);
    });
}

// --- Steering ----------------------------------------------------------------

// Space throws a can and a paper ball at once: worth it when either would
// serve a nerd or knock over a teacher. The forecast then counts on it.
bool Autopilot::throwNow(Forecast& road) const {
    if (spaceTapped_) return false;  // the key must be up for a tick between presses
    CarStep next = worldMove(road.car, road);
    next.y = road.carY;
    bool can = road.cansInFlight < kMaxCans && followCan(canFrom(next, road), road);
    bool paper = road.papersInFlight < kMaxPapers && followPaper(paperFrom(next, road), road);
    return can || paper;
}

std::uint8_t Autopilot::heldKeys(int horizontal, int vertical) {
    std::uint8_t keys = 0;
    if (horizontal != 0) keys |= horizontal > 0 ? polled::kRight : polled::kLeft;
    if (vertical != 0) keys |= vertical > 0 ? polled::kDown : polled::kUp;
    return keys;
}

std::uint8_t Autopilot::steer(Game& game) {
    bool driving = game.car() && game.currentWorld() == &game.playWorld() && !game.levelEnding();
    if (!driving) {
        // Space leaves the title and the interlude.
        std::uint8_t keys = spaceTapped_ ? 0 : polled::kSpace;
        spaceTapped_ = !spaceTapped_;
        return keys;
    }
    Forecast road = readRoad(game);
    bool fire = throwNow(road);
    Choice choice = choose(road, pace_);
    if (choice.cost >= kCrashCost * urgency(kHorizon)) {
        // Every path meets something: try again with no room to spare.
        road.margin = kSqueeze;
        choice = std::min(choice, choose(road, pace_));
    }
    pace_ = choice.pace;
    int vertical = choice.vertical;
    std::uint8_t keys = heldKeys(horizontalKey(kPaces[pace_].first, road.car, road), vertical);
    spaceTapped_ = fire;
    return fire ? std::uint8_t(keys | polled::kSpace) : keys;
}

}  // namespace quenby
