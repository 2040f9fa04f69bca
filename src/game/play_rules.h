#pragma once

namespace quenby::rules {

// The numbers of play: how the car is driven, what may be in flight, what
// scores and when a level is won. The play tick, the encounters and the
// level end apply them; the headless runner's autopilot plans with them.

// Driving, in pixels of the view (x) or the track (y).
constexpr int kRollInX = 70;            // the car drifts back to this x in the view
constexpr int kForwardLimitX = 220;     // right moves it on while it is left of this
constexpr int kBackLimitX = 72;         // left holds it back while it is right of this
constexpr int kShakeLimitX = 218;       // the idle shake stops beyond this x
constexpr float kCarStep = 3;           // pixels per tick of a held arrow key
constexpr float kPassengerStep = 2;     // the passengers' share of that move
constexpr float kRollBackStep = 1;      // pixels per tick the car rolls back
constexpr int kApproachDistance = 350;  // before the level end the game steers itself
constexpr int kLevelEndDistance = 70;   // the level end starts this far before the end
constexpr int kApproachY = 180;         // the lane the approach steers to
constexpr int kPushedOffAfterX = 300;   // leaving the screen crashes from this track x on

// How the player's horizontal key moves the car along the road in a tick:
// right presses on and left holds back, each within its limit and only
// while the view still scrolls; otherwise the car rolls back towards its
// place in the view. The play tick and the runner's autopilot both use it.
enum class Drive { PressOn, HoldBack, RollBack, Stay };

constexpr Drive steerAlong(int dirX, int screenX, bool scrolling) {
    if (dirX > 0 && screenX < kForwardLimitX && scrolling) return Drive::PressOn;
    if (dirX < 0 && screenX > kBackLimitX && scrolling) return Drive::HoldBack;
    if (screenX > kRollInX && dirX <= 0) return Drive::RollBack;
    return Drive::Stay;
}

// The car's x move of a Drive.
constexpr float carDx(Drive drive) {
    switch (drive) {
        case Drive::PressOn:
            return kCarStep;
        case Drive::HoldBack:
            return -kCarStep;
        case Drive::RollBack:
            return -kRollBackStep;
        case Drive::Stay:
            break;
    }
    return 0;
}

// The four probe points around the car, in probeTrack's order.
constexpr float kProbeDx = 40, kProbeDy = 20;
constexpr float kProbes[4][2] = {
    {kProbeDx, kProbeDy}, {kProbeDx, 0}, {-kProbeDx, kProbeDy}, {-kProbeDx, 0}};

// Shots and throws.
constexpr int kMaxPapers = 3;                                  // paper balls in flight at most
constexpr int kMaxCans = 2;                                    // cans in flight at most
constexpr float kPaperDx = -5, kPaperDy = -14, kPaperDz = -5;  // a paper ball starts above the car
constexpr float kGroundDy = 23;                                // its ground box, below the ball
constexpr float kCanDy = 10;                                   // a can starts below the car
constexpr int kCrossingStartOdds = 30;                         // a crosser sets off 1 tick in 30

// Points.
constexpr int kNerdServedPoints = 20;   // a can makes a nerd drink, once per nerd
constexpr int kGirlCharmedPoints = 50;  // a freed girl picked up
constexpr int kTeacherPoints = 10;      // a teacher knocked over
constexpr int kPaperHitPoints = 3;      // a paper ball's hit
constexpr int kCanCrosserPoints = 3;    // a can on a crossing obstacle
constexpr int kCanFixedPoints = 2;      // a can on a fixed obstacle or its figure
constexpr int kParadeGirlPoints = 15;   // each parade girl of a won level end
constexpr int kLogoPoints = 100;        // the logo of a won level end

// Columns between two encounters of a track, and between two teachers.
constexpr int kEncounterSpacing = 4;
// Girls in the parade of a won level end.
constexpr int kParadeGirls = 8;

// The speed of a level (0 is the first): its scroll in pixels per tick.
constexpr int levelSpeed(int levelIndex) {
    return (levelIndex + 1) / 2 + 3;
}

// A level is won when more than this percentage of its girls were charmed.
constexpr int kWinPercentage = 40;
constexpr bool levelWon(int charmPercentage) {
    return charmPercentage > kWinPercentage;
}

constexpr int kCrashFreezeTicks = 100;
constexpr int kNerdStaysTicks = 300;  // a served nerd stays this long after the pick-up

}  // namespace quenby::rules
