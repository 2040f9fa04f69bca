// Building a level: the car and its riders, a freshly generated track with
// its girls, teachers, obstacles and bystanders, and the school at its end.
#include <algorithm>

#include "engine/keyboard_controller.h"
#include "engine/sprite.h"
#include "engine/text_box.h"
#include "engine/tile_map.h"
#include "game/car.h"
#include "game/encounter.h"
#include "game/game.h"
#include "game/play_rules.h"

namespace quenby {
namespace {

// Tiles of the track map.
constexpr int kTopPlain = 7, kTopVariant = 8, kTopCrossing = 9, kOpenRoad = 11, kRoadMarked = 12;
constexpr int kRoadMarks = 13;

// The bottom-border type that may follow each type; -1 marks an empty
// entry, which is drawn again.
constexpr int kTransitions[11][6] = {
    {0, 0, 1, 5, -1, -1},      // after 0
    {2, 3, 4, -1, -1, -1},     // after 1
    {0, 0, 1, 1, 5, -1},       // after 2
    {2, 4, -1, -1, -1, -1},    // after 3
    {2, 3, -1, -1, -1, -1},    // after 4
    {6, 6, 10, -1, -1, -1},    // after 5
    {0, 0, 1, 1, -1, -1},      // after 6
    {-1, -1, -1, -1, -1, -1},  // 7 to 9 never occur
    {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}, {6, -1, -1, -1, -1, -1},  // after 10
};

// A spacing test of n columns refuses a column 1 to n − 1 columns after the
// remembered one; a column at or before it always passes.
bool spacedEnough(int column, int last, int n) {
    // With last 10 and n 4, columns 11 to 13 are refused and 14 passes. buildLevel does not clear
    // the memory for a new track, so letting earlier columns pass keeps a column of 50 left by the
    // previous level from blocking the new one.
    return !(column - last < n && column > last);
}

}  // namespace

void Game::buildLevel() {
    if (lives() <= 0) return;
    restartLevel_ = false;
    levelEnding_ = false;
    girlsTotal = 0;
    girlsCharmed = 0;
    interludeTicks_ = 0;
    int levelIndex = level();
    speed_ = rules::levelSpeed(levelIndex);
    currentTune_ = &tunes_[unsigned(levelIndex + 3) % 4];

    // The reset comes before all creation below, and the pointers kept from the last level are
    // then set anew. The track map is used again right after it, so it must survive the reset.
    playWorld_.reset();
    trackMap_->setPosition(0, 0, 500);
    cameraTarget_->setPosition(210, -150, 1000);
    cameraTarget_->velocity.x = 0;

    // Created in the order the world takes them in: splash, car, riders,
    // pick-up zone, heart, boost picture, empty car.
    splash_ = &addTrackSprite(frameOf(sprites_[SpriteSplash], 0));
    splash_->setPosition(-100, -100, -500);

    car_ = &playWorld_.create<Car>(frameOf(sprites_[SpriteCar], 0), devices.keyboard);
    car_->setReference(trackMap_);
    // Starts left of the track and drives in. z is minus y, as for teachers and fixed obstacles,
    // so that their depth follows how far down the road they stand.
    car_->setPosition(-150, 125, -125);
    car_->velocity.x = float(speed_);

    for (int i = 0; i < 4; ++i) {
        passengers_[i] = &addTrackSprite(sprites_[SpritePassenger1 + i]);
        passengers_[i]->setPosition(-200, -200, -126);
        car_->attach(*passengers_[i], Vec3{0, 0, -1});
    }
    pickupTimer_ = paperTimer_ = canTimer_ = -1;

    pickupZone_ = &addTrackSprite(frameOf(pickupImages_, 0));
    pickupZone_->visible = false;
    pickupZone_->group = GroupPickupZone;
    car_->attach(*pickupZone_, Vec3{-20, 0, 100});

    // levelEndStep goes back to this score when the level is lost.
    scoreAtLevelStart_ = score();

    heartIcon_ = &addTrackSprite(sprites_[SpriteHeart]);
    heartIcon_->group = GroupHeart;
    car_->attach(*heartIcon_, Vec3{-25, -30, -20});
    heartIcon_->visible = false;

    boostImage_ = &addTrackSprite(frameOf(sprites_[SpriteCar], 1));
    car_->attach(*boostImage_, Vec3{-10, 0, 0});
    emptyCar_ = &addTrackSprite(frameOf(sprites_[SpriteCar], 2));
    emptyCar_->visible = false;
    car_->attach(*emptyCar_, Vec3{0, 0, -1});

    // Holds no text yet; showLevelTitle writes into it, so that must not run before a level has
    // been built.
    levelTitle_ = &playWorld_.create<TextBox>();
    levelTitle_->setFont(&textFont_);
    levelTitle_->setColour(0xFF000000);
    levelTitle_->setPosition(150, 110, -2000);

    buildTrack();

    // GroupPaper, GroupHeart and GroupBystander are in none of these pairs: a paper meets teachers
    // and crossing obstacles as GroupPaperHit, and a nerd is paired with cans alone.
    const int pairs[9][2] = {{GroupCar, GroupTeacher},
                             {GroupCar, GroupCrossingObstacle},
                             {GroupCar, GroupFixedObstacle},
                             {GroupPaperHit, GroupTeacher},
                             {GroupPaperHit, GroupCrossingObstacle},
                             {GroupCan, GroupNerd},
                             {GroupCan, GroupCrossingObstacle},
                             {GroupCan, GroupFixedObstacle},
                             {GroupGirl, GroupPickupZone}};
    for (const auto& pair : pairs) playWorld_.enableCollision(pair[0], pair[1]);
}

void Game::placeCrossingObstacle(int column) {
    Sprite& obstacle = addTrackSprite(sprites_[SpriteObstacle]);
    obstacle.group = GroupCrossingObstacle;
    obstacle.setPixelCollision(true);
    obstacle.setFrameDelay(4);
    obstacle.setAnimating(false);
    TrackMemory& memory = trackMemory();
    float x = float(kTileWidth * column + 15);
    // The sides alternate through the track memory, also from one level to the next, which is why
    // a replay stores the flag. From the bottom the obstacle starts at y 315, below the 300-pixel
    // screen.
    if (memory.obstacleFromTop) {
        obstacle.setFrameRange(2, 3);
        obstacle.setPosition(x, 0, 0);
        memory.obstacleFromTop = false;
    } else {
        obstacle.setFrameRange(0, 1);
        obstacle.setPosition(x, 315, -315);
        memory.obstacleFromTop = true;
    }
}

void Game::buildTrack() {
    int prev = 0;
    for (int c = 0; c < trackColumns_; ++c) {
        // The first six and last nine columns are plain, except that a border begun with 1, 3, 4,
        // 5 or 10 is drawn on until 0, 2 or 6 closes it. With 60 columns, a type 1 in column 50
        // makes column 51 random too.
        bool randomColumn =
            (c >= 6 && trackColumns_ - c >= 10) || (prev != 0 && prev != 2 && prev != 6);
        if (randomColumn) {
            int type;
            do {
                // Repeated entries weigh the draw: after 0, a type 0 comes up half the time and 1
                // or 5 a quarter each. A type whose row had no entry of 0 or more would keep this
                // loop running for ever.
                type = kTransitions[prev][random() % 6];
            } while (type < 0);
            // The second draw happens only for type 4. Moving it would shift the later ones, so
            // that a seed and its replays would give another track. Column c - 1 exists, since 4
            // follows 1 or 3.
            if (type == 4 && random() % 3 == 0) {
                trackMap_->setCell(kTopCrossing, c, 0);
                trackMap_->setCell(kTopVariant, c - 1, 0);
            } else if (type == 10) {
                trackMap_->setCell(kOpenRoad, c, 0);
            } else if (type == 5) {
                if (random() % 2 != 0) {
                    trackMap_->setCell(kTopVariant, c, 0);
                } else {
                    trackMap_->setCell(kTopVariant, c - 1, 0);
                    trackMap_->setCell(kOpenRoad, c, 0);
                }
            } else if (type == 6) {
                trackMap_->setCell(kTopCrossing, c, 0);
                placeCrossingObstacle(c);
            } else {
                trackMap_->setCell(kTopPlain, c, 0);
            }
            trackMap_->setCell(random() % 10 == 0 ? kRoadMarks + random() % 4 : kOpenRoad, c, 1);
            trackMap_->setCell(random() % 20 == 0 ? kRoadMarked + random() % 5 : kOpenRoad, c, 2);
            trackMap_->setCell(type, c, 3);
            if (c >= 6 && trackColumns_ - c >= 6) placeEncounterOrTeacher(type, c);
            prev = type;
        } else {
            trackMap_->setCell(kTopPlain, c, 0);
            trackMap_->setCell(kOpenRoad, c, 1);
            trackMap_->setCell(c == 3 ? kRoadMarked : kOpenRoad, c, 2);
            // Columns 1 to 3 have written their plain 0 by now, so the fixed opening piece 1, 4, 2
            // has to wait until column 4; set earlier, it would be overwritten.
            if (c == 4) {
                trackMap_->setCell(1, 1, 3);
                trackMap_->setCell(4, 2, 3);
                trackMap_->setCell(2, 3, 3);
            }
            trackMap_->setCell(0, c, 3);
        }
        placeDecoration(prev, c);
    }

    int levelIndex = level();
    int width = trackColumns_ * kTileWidth;
    Sprite& school = addTrackSprite(frameOf(sprites_[SpriteSchool], levelIndex % 4));
    school.setPosition(float(width - 210), 80, 100);
    Sprite& sign = addTrackSprite(frameOf(sprites_[SpriteSchoolSign], levelIndex % 4));
    // The won sequence puts its logo at this same x: 6300 - 244 = 6056 on 60 columns.
    sign.setPosition(float(width - 244), 17, 99);
}

void Game::placeEncounterOrTeacher(int type, int c) {
    // Types 0, 1 and 4 remain. About a quarter of those columns try an encounter and a quarter a
    // teacher; when the spacing test refuses one, the other is not tried instead.
    if (type == 2 || type == 3 || type == 5 || type == 6 || type == 10) return;
    if (random() % 2 != 0) return;
    TrackMemory& memory = trackMemory();
    if (random() % 2 == 0) {
        if (!spacedEnough(c, memory.lastEncounterColumn, rules::kEncounterSpacing)) return;
        memory.lastEncounterColumn = c;
        Encounter& encounter = playWorld_.create<Encounter>(*scoreCounter_);

        Sprite& nerd = addTrackSprite(sprites_[SpriteNerd]);
        nerd.group = GroupNerd;
        nerd.setPixelCollision(true);
        nerd.setPosition(float(kTileWidth * c + 20), 260, -260);
        nerd.setFrameRange(1, 3);
        nerd.setFrameDelay(std::max(14 - speed_, 4));
        nerd.setAnimating(false);
        // Frame 0 lies outside the range 1 to 3 and shows the nerd at rest while the animation is
        // off.
        nerd.setFrame(0);
        encounter.nerd = &nerd;

        Sprite& girl = addTrackSprite(sprites_[SpriteGirl]);
        girl.group = GroupGirl;
        girl.setPixelCollision(true);
        encounter.girlFrame = random() % 2;
        girl.setFrame(encounter.girlFrame + 2);
        girl.setPosition(float(kTileWidth * c - 25), 260, -260);
        encounter.girl = &girl;

        Sprite& heart = addTrackSprite(sprites_[SpriteHeart]);
        heart.setFrameRange(0, 1);
        heart.setFrameDelay(6);
        heart.setAnimating(true);
        heart.group = GroupHeart;
        heart.setPosition(float(kTileWidth * c - 25), 228, -260);
        heart.visible = false;
        encounter.heart = &heart;

        ++girlsTotal;

        if (type == 0 || type == 1) {
            // y and z move by opposite amounts, so the depth still matches: the nerd goes from 260
            // and -260 to 225 and -225.
            for (Sprite* s : {&nerd, &girl, &heart}) s->moveBy(0, -35, 35);
        } else if (type == 4) {
            nerd.moveBy(50, -35, 35);
            girl.moveBy(55, -35, 35);
            heart.moveBy(55, -35, 35);
        }
        if (type == 1) {
            for (Sprite* s : {&nerd, &girl, &heart}) s->moveBy(30, 0, 0);
        }
        return;
    }
    if (!spacedEnough(c, memory.lastTeacherColumn, rules::kEncounterSpacing)) return;
    memory.lastTeacherColumn = c;
    int r = random() % 2;
    Sprite& teacher = addTrackSprite(sprites_[SpriteTeacher]);
    teacher.group = GroupTeacher;
    teacher.setPixelCollision(true);
    float y = float(75 * r + 80);
    teacher.setPosition(float(kTileWidth * c + 20), y, -y);
    teacher.setFrameRange(0, 1);
    teacher.setFrameDelay(10);
    teacher.setAnimating(true);
}

void Game::placeDecoration(int type, int c) {
    if (random() % 2 == 0) return;
    // Drawn before the tests on type and column, so refused columns use up random numbers too;
    // testing first would change the tracks that seeds give.
    int k = random() % 6;
    if (type == 5 || type == 6 || type == 10) return;
    if (c < 6 || trackColumns_ - c < 8) return;
    TrackMemory& memory = trackMemory();
    auto decorate = [&](Sprite& s, int group) {
        s.group = group;
        s.setPixelCollision(true);
    };
    if (k == 0 || k == 3) {
        Sprite& bystander = addTrackSprite(frameOf(sprites_[SpriteBystander], k));
        decorate(bystander, GroupBystander);
        bystander.setPosition(float(kTileWidth * c + 50), 280, -280);
    } else if (k == 1 || k == 2) {
        if (k == 1) {
            if (!spacedEnough(c, memory.lastBystanderColumn, 4)) return;
            memory.lastBystanderColumn = c;
        }
        Sprite& lying = addTrackSprite(frameOf(sprites_[SpriteBystander], k));
        decorate(lying, GroupBystander);
        // The depth is a fixed 250, between the track map at 500 and the school at 100, whatever
        // the y.
        lying.setPosition(float(kTileWidth * c), float(80 + random() % 200), 250);
    } else {
        if (!spacedEnough(c, memory.lastFixedObstacleColumn, 2)) return;
        memory.lastFixedObstacleColumn = c;
        float y = float(80 + random() % 200);
        Sprite& obstacle = addTrackSprite(frameOf(sprites_[SpriteObstacle], 4));
        decorate(obstacle, GroupFixedObstacle);
        obstacle.setPosition(float(kTileWidth * c), y, -y);
        Sprite& figure = addTrackSprite(frameOf(sprites_[SpriteBystander], 0));
        // The figure counts as a fixed obstacle despite its bystander picture, so it falls under
        // the same car and can pairs as the obstacle beside it.
        decorate(figure, GroupFixedObstacle);
        float side = random() % 2 != 0 ? 60.0f : -60.0f;
        figure.setPosition(float(kTileWidth * c) + side, y, -y);
    }
}

}  // namespace quenby
