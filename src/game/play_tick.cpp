// The rules while the car is being driven: steering, shots and throws,
// scoring, crashes and lives.
#include <cmath>
#include <cstdlib>

#include "engine/keyboard_controller.h"
#include "engine/sprite.h"
#include "engine/text_box.h"
#include "engine/tile_map.h"
#include "game/car.h"
#include "game/encounter.h"
#include "game/game.h"
#include "game/game_host.h"
#include "game/play_rules.h"

namespace quenby {
namespace {

using namespace rules;

// Width and height of the actor's current frame, halved.
struct HalfSize {
    int w = 0, h = 0;
};

// The halves are whole pixels, so an odd width of 41 gives 20. An actor with no image yields 0 by
// 0, and the screen tests below then treat it as a single point at its position.
HalfSize halfSizeOf(const Actor& actor) {
    const ImageActor* image = actor.asImageActor();
    if (!image || !image->image()) return {};
    return {image->image()->width() / 2, image->image()->height() / 2};
}

}  // namespace

// Treats the position as the centre of the image and takes mapX() off x, but leaves y as it is
// because the view scrolls only along x. The comparisons are strict: a 40 wide actor whose centre
// is at view x -20 has its right edge exactly on 0 and counts as off the screen.
bool Game::isOnScreen(const Actor& actor) const {
    HalfSize half = halfSizeOf(actor);
    float x = actor.position().x, y = actor.position().y;
    float mx = float(mapX());
    return x - half.w - mx < kScreenWidth && x + half.w - mx > 0 && y + half.h > 0 &&
           y - half.h < kScreenHeight;
}

// Not the opposite of isOnScreen(): actors further along the road are off the screen too, and must
// live until the view reaches them. Only an actor wholly past the left edge qualifies.
bool Game::isLeftBehind(const Actor& actor) const {
    HalfSize half = halfSizeOf(actor);
    return actor.position().x + half.w - float(mapX()) < 0;
}

// Returns 0 when all four points are drivable, otherwise the 1-based number of the first that is
// not. Numbers 1 and 2 lie ahead of the car and 3 and 4 behind it. crash() relies on that split,
// so kProbes must keep its order.
int Game::probeTrack() const {
    float x = car_->position().x, y = car_->position().y;
    for (int i = 0; i < 4; ++i) {
        int px = truncateToPixel(x + kProbes[i][0]), py = truncateToPixel(y + kProbes[i][1]);
        if (trackMap_->lookup(px, py) != kDrivable) return i + 1;
    }
    return 0;
}

void Game::moveCarAndPassengers(float dx, float dy, float dz, float passengerDx, float passengerDy,
                                float passengerDz) {
    car_->moveBy(dx, dy, dz);
    for (Sprite* passenger : passengers_) passenger->moveBy(passengerDx, passengerDy, passengerDz);
}

void Game::playTick() {
    followMusicSwitch();
    // crash() only sets the flag; the rebuild waits for the next tick and comes before anything
    // below touches the car or the track.
    if (restartLevel_) buildLevel();

    // A timer of -1 is off. Launches and pick-ups set theirs to 0 further down in the tick, so the
    // first step is counted on the next one.
    for (int* timer : {&pickupTimer_, &paperTimer_, &canTimer_}) {
        if (*timer != -1) ++*timer;
    }
    // The tests run from the latest stage to the earliest, so each needs only its lower bound.
    // Frame 1 shows for counts 11 to 20, frame 2 for 21 to 55, frame 1 again for 56 to 60, and at
    // 61 the passenger and the heart are reset.
    if (pickupTimer_ > 60) {
        passengers_[0]->setFrame(0);
        heartIcon_->visible = false;
        pickupTimer_ = -1;
    } else if (pickupTimer_ >= 56) {
        passengers_[0]->setFrame(1);
    } else if (pickupTimer_ >= 21) {
        passengers_[0]->setFrame(2);
    } else if (pickupTimer_ >= 11) {
        passengers_[0]->setFrame(1);
    }
    if (paperTimer_ > 8) {
        passengers_[1]->setFrame(0);
        paperTimer_ = -1;
    }
    if (canTimer_ > 6) {
        passengers_[2]->setFrame(0);
        canTimer_ = -1;
    }

    int screenX = truncateToPixel(car_->position().x - trackMap_->position().x);
    boostImage_->visible = false;
    // Until the car reaches kRollInX on the track the level title shows and the camera target gets
    // no speed from here.
    if (car_->position().x < kRollInX) {
        showLevelTitle();
    } else {
        levelTitle_->visible = false;
        cameraTarget_->velocity.x = float(speed_);
    }

    int end = (trackColumns_ - 2) * kTileWidth;
    // The nearer limit has to be tested first, since a car within 70 pixels of the end is also
    // within 350. The approach therefore covers the stretch from 350 to 70 pixels before the end.
    if (car_->position().x > end - kLevelEndDistance) {
        startLevelEnd();
    } else if (car_->position().x > end - kApproachDistance) {
        steerApproach(screenX);
    } else {
        steerByPlayer(screenX);
    }

    if (!isOnScreen(*car_) && car_->position().x > kPushedOffAfterX) car_->wasHit = true;
    updateProgressMarker(int(car_->position().x * 100 / float(trackColumns_ * kTileWidth)));
    // Probing comes after the steering, so it judges where the car stands after this tick's move.
    if (probeTrack() != 0) car_->wasHit = true;

    // The request is cleared even when the limit blocks the launch: a fourth ball asked for while
    // three fly is dropped, not queued. Cans work the same way with a limit of two.
    if (car_->fire) {
        if (playWorld_.count(CategorySprite, GroupPaper) < kMaxPapers) launchPaper();
        car_->fire = false;
    }
    if (car_->throwCan) {
        if (playWorld_.count(CategorySprite, GroupCan) < kMaxCans) launchCan();
        car_->throwCan = false;
    }

    for (Actor* a = playWorld_.first(CategoryActor, GroupEncounter); a; a = playWorld_.next()) {
        if (!static_cast<Encounter*>(a)->done) continue;
        heartIcon_->visible = true;
        pickupTimer_ = 0;
        ++girlsCharmed;
        playSound(SoundGirlPickedUp);
    }
    updateTrackActors();

    // Lives are looked at before the crash is handled, so what crash() does to the life counter is
    // first seen here on a later tick.
    if (lives() <= 0) {
        startGameOver();
    } else if (car_->wasHit) {
        crash();
    }
    // Keeps the score from staying negative; readReplay() refuses a replay whose final score is
    // below zero.
    if (score() < 0) setScore(0);
}

void Game::steerApproach(int screenX) {
    float y = car_->position().y;
    if (y < kApproachY) {
        moveCarAndPassengers(0, float(speed_), float(-speed_), 0, float(speed_), float(-speed_));
    } else if (y > kApproachY) {
        moveCarAndPassengers(0, float(-speed_), float(speed_), 0, float(-speed_), float(speed_));
    }
    // Snaps to the lane once less than one step remains, otherwise the car could swing around it.
    // At speed_ 3, a car at 176 moves to 179 and is then set to 180. The snap moves the car alone,
    // not the passengers.
    if (std::fabs(car_->position().y - kApproachY) < float(speed_)) {
        car_->setPositionXY(car_->position().x, kApproachY);
    }
    if (screenX > kRollInX) car_->moveBy(-1, 0, 0);
    // The count keeps this to one guard at a time, although the approach runs over many ticks.
    // None is placed once the charm percentage is enough to win.
    if (playWorld_.count(CategorySprite, GroupGuardTeacher) == 0 && !levelWon(charmPercentage())) {
        Sprite& guard = playWorld_.create<Sprite>(sprites_[SpriteTeacher]);
        guard.setReference(trackMap_);
        guard.setFrameRange(0, 1);
        guard.setFrameDelay(10);
        guard.setAnimating(true);
        guard.group = GroupGuardTeacher;
        guard.setPosition(float(trackColumns_ * kTileWidth - 245), 106, 0);
    }
}

// Horizontal keys, idle shake and vertical keys are applied one after another, so a tick can add
// up all three moves. On the last screen of the track, where the view no longer scrolls, the arrow
// keys stop driving the car.
void Game::steerByPlayer(int screenX) {
    const KeyboardController& keys = devices.keyboard;
    int lastScroll = trackColumns_ * kTileWidth - kScreenWidth;
    bool scrolling = mapX() < lastScroll;
    Drive drive = steerAlong(keys.dirX, screenX, scrolling);
    if (drive == Drive::PressOn) {
        moveCarAndPassengers(carDx(drive), 0, 0, kPassengerStep, 0, 0);
        boostImage_->visible = true;
    } else if (drive == Drive::HoldBack) {
        moveCarAndPassengers(carDx(drive), 0, 0, -kPassengerStep, 0, 0);
    } else if (drive == Drive::RollBack) {
        car_->moveBy(carDx(drive), 0, 0);
    }

    // Successive shakes go 1 down and 1 up, so they cancel out. The toggle flips even when the
    // limit skips the move, and its state outlives a game: replays store it as part of their
    // start.
    if (keys.dirX >= 0 || screenX == kRollInX) {
        float d = idleShakeUp ? -1.0f : 1.0f;
        idleShakeUp = !idleShakeUp;
        if (screenX < kShakeLimitX || mapX() > lastScroll) moveCarAndPassengers(0, d, -d, 0, d, -d);
    }

    if (keys.dirY > 0 && scrolling) {
        moveCarAndPassengers(0, kCarStep, -kCarStep, 0, kPassengerStep, -kCarStep);
    } else if (keys.dirY < 0 && scrolling) {
        moveCarAndPassengers(0, -kCarStep, kCarStep, 0, -kPassengerStep, kCarStep);
    }
}

// A shot is two sprites: the visible ball, and an invisible ground box attached 23 pixels below it
// that does the colliding. updateTrackActors() finds the ball again through the box, so the two
// must stay attached and be removed together.
void Game::launchPaper() {
    Sprite& ball = playWorld_.create<Sprite>(frameOf(paperImages_, 0));
    ball.setReference(trackMap_);
    ball.group = GroupPaper;
    ball.velocity.x = float(3 * speed_);
    ball.setPosition(car_->position());
    ball.moveBy(kPaperDx, kPaperDy, kPaperDz);
    Sprite& ground = playWorld_.create<Sprite>(frameOf(paperImages_, 1));
    ground.setReference(trackMap_);
    ground.group = GroupPaperHit;
    ground.setPixelCollision(true);
    ground.dieOnHit = true;
    ground.visible = false;
    ball.attach(ground, Vec3{0, kGroundDy, 0});
    passengers_[1]->setFrame(1);
    paperTimer_ = 0;
    playSound(SoundPaperFired);
}

void Game::launchCan() {
    Sprite& can = playWorld_.create<Sprite>(sprites_[SpriteCan]);
    can.group = GroupCan;
    can.setFrameRange(0, 3);
    can.setFrameDelay(3);
    can.setAnimating(true);
    // Only the z of -300 lasts from this call, as the next line replaces x and y with the car's.
    // The move after it then makes z -310.
    can.setPosition(-200, -200, -300);
    can.setPositionXY(car_->position().x, car_->position().y);
    can.moveBy(0, kCanDy, -kCanDy);
    // At speed_ 3 this gives 8 along the road and about 2.7 down it, with z changing by the
    // opposite amount.
    float vx = float(2 * speed_ + 2);
    can.velocity = Vec3{vx, vx / 3, -vx / 3};
    can.setReference(trackMap_);
    can.dieOnHit = true;
    can.setPixelCollision(true);
    playSound(SoundCanThrown);
    passengers_[2]->setFrame(1);
    canTimer_ = 0;
}

void Game::updateTrackActors() {
    for (Actor* a = playWorld_.first(CategorySprite, GroupTeacher); a; a = playWorld_.next()) {
        auto* teacher = static_cast<Sprite*>(a);
        if (isLeftBehind(*teacher)) teacher->dead = true;
        if (!teacher->wasHit) continue;
        // Cleared at once so that one hit scores once and not again on every later tick.
        teacher->wasHit = false;
        award(kTeacherPoints);
        teacher->setFrame(2);
        teacher->setAnimating(false);
        // Knocks the teacher away from the car: with the car lower on the screen the teacher flies
        // up, otherwise down.
        float away = car_->position().y > teacher->position().y ? -1.0f : 1.0f;
        teacher->velocity =
            Vec3{float(2 * speed_ + 2), away * float(2 * speed_), -away * float(2 * speed_)};
    }
    for (Actor* a = playWorld_.first(CategorySprite, GroupPaperHit); a; a = playWorld_.next()) {
        auto* ground = static_cast<Sprite*>(a);
        Sprite* ball = ground->chainPrev();
        // The box decides for both sprites. This test comes first, so a box that is already off
        // the screen scores nothing even if it hit something.
        if (!isOnScreen(*ground)) {
            if (ball) ball->dead = true;
            ground->dead = true;
        } else if (ground->dead && ground->wasHit) {
            if (ball) ball->dead = true;
            award(kPaperHitPoints);
            playSound(SoundPaperHit);
        }
    }
    for (Actor* a = playWorld_.first(CategorySprite, GroupCan); a; a = playWorld_.next()) {
        auto* can = static_cast<Sprite*>(a);
        if (!isOnScreen(*can)) can->dead = true;
        if (!can->dead || !can->wasHit) continue;
        // Only the sound is played for a nerd here; no points are awarded in this branch.
        if (can->wasHitBy(GroupNerd)) {
            playSound(SoundCanHitsNerd);
        } else if (can->wasHitBy(GroupCrossingObstacle)) {
            award(kCanCrosserPoints);
            playSound(SoundPaperHit);
        } else {
            award(kCanFixedPoints);
            playSound(SoundCanHitsFixedObstacle);
        }
    }
    for (Actor* a = playWorld_.first(CategorySprite, GroupCrossingObstacle); a;
         a = playWorld_.next()) {
        auto* obstacle = static_cast<Sprite*>(a);
        // random() is drawn only for an obstacle that is on the screen and standing still.
        // Reordering these tests would change how many numbers are drawn, and with it the course
        // of a game replayed from its seed.
        if (isOnScreen(*obstacle) && obstacle->velocity.y == 0 &&
            random() % kCrossingStartOdds == 0) {
            // Starts towards the far side: downwards from above y 100, upwards otherwise. The
            // speed is then no longer 0, which keeps the obstacle from being started again.
            float v = obstacle->position().y < 100 ? float(speed_) : float(-speed_);
            obstacle->setAnimating(true);
            obstacle->velocity.y = v;
            obstacle->velocity.z = -v;
        }
        if (isLeftBehind(*obstacle)) obstacle->dead = true;
    }
    for (int group : {GroupFixedObstacle, GroupBystander}) {
        for (Actor* a = playWorld_.first(CategorySprite, group); a; a = playWorld_.next()) {
            if (isLeftBehind(*a)) a->dead = true;
        }
    }
}

void Game::crash() {
    playSound(SoundCrash);
    splash_->setPosition(car_->position().x + car_->impactOffsetX,
                         car_->position().y + car_->impactOffsetY, -300);
    // Probes again to learn whether the road edge is involved, and on which side. With 0 the
    // splash stays at the impact offset; otherwise it shifts 60 pixels ahead or back.
    int blocked = probeTrack();
    if (blocked == 1 || blocked == 2) {
        splash_->moveBy(60, 10, 0);
    } else if (blocked == 3 || blocked == 4) {
        splash_->moveBy(-60, 10, 0);
    }
    restartLevel_ = true;
    livesCounter_->add(kCounterBias - 1);
    updateLifeIcons();
    playWorld_.freeze(kCrashFreezeTicks);
}

}  // namespace quenby
