/*
 * Steps through waiting, drinking, served and done by polling the wasHit flags and the nerd's
 * frame once per tick, paying points at the first can and at the pick-up.
 */
#include "game/encounter.h"

#include "engine/counter_display.h"
#include "engine/guarded_counter.h"
#include "engine/sprite.h"
#include "game/game_constants.h"
#include "game/play_rules.h"

namespace quenby {

void awardPoints(CounterDisplay& score, int points) {
    score.add(kCounterBias + points);
}

Encounter::Encounter(CounterDisplay& score) : score_(score) {
    group = GroupEncounter;
}

void Encounter::think() {
    if (!nerd || !girl || !heart) return;
    if (nerd->wasHit && !served) {
        nerd->wasHit = false;
        // A second can while he drinks changes nothing.
        if (!drinking) {
            drinking = true;
            awardPoints(score_, rules::kNerdServedPoints);
            nerd->setFrame(1);
            nerd->setAnimating(true);
        }
    }
    // Has to run before the frame test below: the nerd stops on frame 3, so that block repeats
    // each tick and clears girl->wasHit, which also discards hits from before she was free.
    if (served && girl->wasHit) {
        done = true;
        girl->dead = true;
        heart->dead = true;
        nerd->setLifetime(rules::kNerdStaysTicks);
        awardPoints(score_, rules::kGirlCharmedPoints);
        dead = true;
        return;
    }
    if (nerd->frame() == 3) {
        served = true;
        nerd->setAnimating(false);
        heart->visible = true;
        girl->setFrame(girlFrame);
        girl->wasHit = false;
    }
}

}  // namespace quenby
