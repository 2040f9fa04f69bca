#pragma once

#include "engine/actor.h"

namespace quenby {

class CounterDisplay;
class Sprite;

// The invisible script of one guarded girl: a can makes her nerd drink,
// once he has finished she is free, and the car's pick-up zone collects her.
class Encounter : public Actor {
public:
    explicit Encounter(CounterDisplay& score);

    void think() override;

    Sprite* nerd = nullptr;
    Sprite* girl = nullptr;
    Sprite* heart = nullptr;
    int girlFrame = 0;      // her free frame; guarded she shows girlFrame + 2
    bool drinking = false;  // a can has hit the nerd: he scores once
    bool served = false;
    bool done = false;

private:
    CounterDisplay& score_;
};

// Adds points to the score counter (values in points; the guarded storage
// is applied underneath).
void awardPoints(CounterDisplay& score, int points);

}  // namespace quenby
