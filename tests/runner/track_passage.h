#pragma once

#include <vector>

namespace quenby {

class Game;
class Sprite;

// Whether the car can get past the fixed obstacles (the barriers and the
// figures beside them) and the solid track pixels of the level just built,
// allowing it the most the steering rules do: 3 pixels up or down a tick
// while the track goes by at no less than speed − 3 pixels a tick (at speed
// 3 the car may stand still on the track). Teachers can be knocked over and
// crossing walkers walk on, so neither can close the road for good.
class TrackPassage {
public:
    explicit TrackPassage(Game& game);

    // The first track x at which no height is left for the car, or -1 when
    // it gets through to where the game takes over the steering.
    int firstWall() const { return wall_; }

private:
    bool free(Sprite& body, int x, int y) const;

    Game& game_;
    std::vector<Sprite*> obstacles_;
    int wall_ = -1;
};

}  // namespace quenby
