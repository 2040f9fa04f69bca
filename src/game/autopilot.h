#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace quenby {

class Game;
class Sprite;
class Surface;

// A driver for demonstrations and tests. Every tick it reads the road ahead
// from the game: where each obstacle will be, when a crossing walker that
// still waits may set off, when each guarded girl will be free. It then
// tries a few ways of driving (keep pace, press on, hold back), moves the car
// along each by the play tick's own steering rules, finds for each the best
// path from lane to lane over the next seconds, and takes the first step of
// the safest path that collects most; a teacher in the way is knocked over
// with a paper ball. It throws whenever a can would hit a nerd or a ball
// would hit a teacher. Space is a press for one tick, the arrows are held.
class Autopilot {
public:
    Autopilot();
    ~Autopilot();

    // The keys for the next tick from what the game shows now, as polled
    // bits (polled::k*).
    std::uint8_t steer(Game& game);

    // A rectangle around a sprite's position: its solid pixels.
    struct Extent {
        float left = 0, top = 0, right = -1, bottom = -1;
    };
    // What the pilot reads from the game each tick.
    struct Forecast;
    // Which track pixels are solid, remembered for the current track.
    class TrackCache;

private:
    Forecast readRoad(Game& game);
    void readObstacles(Game& game, Forecast& road);
    void readEncounters(Game& game, Forecast& road);
    void readFlights(Game& game, Forecast& road);
    Extent extentOf(const Sprite& sprite);
    Extent solidExtent(const Surface& image);
    bool throwNow(Forecast& road) const;
    static std::uint8_t heldKeys(int horizontal, int vertical);

    int pace_ = 0;  // the way of driving chosen in the last tick
    bool spaceTapped_ = false;
    // The solid pixels of each picture seen, which never change.
    std::unordered_map<const Surface*, Extent> extents_;
    std::unique_ptr<TrackCache> track_;
};

}  // namespace quenby
