#pragma once

namespace quenby {

// The collision groups of the game's actors; 0 is every actor that sets none.
enum GameGroup {
    GroupCar = 1,
    GroupPaper = 2,
    GroupCan = 3,
    GroupGirl = 4,
    GroupNerd = 5,
    GroupTeacher = 6,
    GroupPickupZone = 7,
    GroupHeart = 8,
    GroupGuardTeacher = 9,
    GroupPaperHit = 10,
    GroupCrossingObstacle = 11,
    GroupFixedObstacle = 12,
    GroupBystander = 13,
    GroupEncounter = 14,
};

// The world list rows the game looks actors up in.
enum ActorCategory {
    CategoryActor = 0,
    CategorySprite = 1,
    CategoryPicture = 2,
    CategoryTextBox = 4,
};

// The command the title and interlude screens post to start a game.
constexpr int kStartCommand = 40028;

constexpr int kScreenWidth = 420;
constexpr int kScreenHeight = 300;
constexpr int kTileWidth = 105;
constexpr int kTileHeight = 75;
constexpr int kTrackRows = 4;
constexpr int kDefaultTrackColumns = 60;
constexpr int kStartingLives = 4;
constexpr int kDrivable = 253;

// Indexes of the sound effects.
enum GameSound {
    SoundPaperFired = 0,
    SoundCrash = 1,
    SoundCanHitsNerd = 2,
    SoundGirlPickedUp = 3,
    SoundCanHitsFixedObstacle = 4,
    SoundPaperHit = 5,
    SoundCanThrown = 6,
    kSoundCount = 7,
};

}  // namespace quenby
