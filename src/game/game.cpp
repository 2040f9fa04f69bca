/*
 * Builds everything a game needs before its first tick and takes the keyboard tap back at its end.
 * The constructor runs in a fixed order: pictures are loaded first, then composed into tiles,
 * masks and turned frames, and the score display, camera, track and title screen are made from
 * those. Most of the actors live in the three worlds while the game keeps plain pointers to them,
 * which the small helpers at the end use to update the progress marker and life icons. Missing
 * picture frames are replaced by one shared blank surface, so the set-up can go on without them.
 */
#include "game/game.h"

#include "engine/picture_actor.h"
#include "engine/sprite.h"
#include "engine/text_box.h"
#include "engine/tile_map.h"
#include "game/car.h"
#include "game/game_host.h"
#include "gfx/data_stream.h"

namespace quenby {

int endSequenceTicks = 0;
bool idleShakeUp = false;

namespace {

constexpr int kFirstTuneResource = 271;
constexpr int kVictoryTuneResource = 275;
constexpr int kSoundResources[kSoundCount] = {397, 398, 399, 400, 401, 402, 406};

// Loads a tune from its raw-data resource.
void loadTune(MusicPlayer& player, int resourceId) {
    DataStream stream;
    // A resource that cannot be opened leaves the player without a new tune, and the set-up goes
    // on.
    if (!stream.open(resourceId)) return;
    player.load(std::span<const std::uint8_t>(stream.data(), stream.size()));
}

// A new frame of the given size filled with one colour, with masks when asked.
Surface* appendFilled(ImageList& list, int width, int height, std::uint32_t colour, bool masks) {
    Surface* frame = list.appendNew(width, height);
    frame->fill(colour);
    frame->scanTransparency();
    if (masks) frame->buildMasks();
    return frame;
}

}  // namespace

// The static local is made on the first call and shared by each Game in the process, so its values
// carry over when a game object is replaced.
Game::TrackMemory& Game::trackMemory() {
    static TrackMemory memory;
    return memory;
}

Game::Game(GameHost& host, LoopDevices devices)
    : GameLoop(devices), host_(host), random_(devices.clock.nowMs()) {
    // buildImages needs the loaded lists, and buildHud needs the faded and plain frames from them.
    // newGame comes last, when the counters, the track map and the title's actors exist.
    loadAssets();
    buildImages();
    buildHud();
    buildCameraAndTrack();
    for (int i = 0; i < 4; ++i) loadTune(tunes_[i], kFirstTuneResource + i);
    loadTune(victoryTune_, kVictoryTuneResource);
    buildTitleAndInterlude();
    newGame();
}

Game::~Game() {
    // The keyboard controller outlives the game: it keeps no tap of the
    // game's (the recorder, a replay, the autopilot, the keys held after one).
    InputTap* tap = devices.keyboard.tap();
    // The owning pointers are still alive in the destructor's body, so the comparison is valid
    // here. A tap that belongs to someone else stays in place.
    if (tap && (tap == &recorder_ || tap == playback_.get() || tap == pilot_.get() ||
                tap == heldKeys_.get())) {
        devices.keyboard.setTap(nullptr);
    }
    for (MusicPlayer& tune : tunes_) tune.stop();
    victoryTune_.stop();
}

void Game::loadAssets() {
    openArchive(kArchiveResource);
    // Each list is converted with its palette as it loads; a world keeps the
    // last palette loaded for it.
    std::string_view applied;
    for (const SpriteAsset& asset : kSpriteAssets) {
        if (asset.palette != applied) {
            Palette& palette = worldOfPalette(asset.palette).palette;
            palette.load(asset.palette);
            palette.apply();
            applied = asset.palette;
        }
        sprites_[asset.file].load(asset.member);
        // The track tiles are loaded a second time as palette indices, so the mask at an index
        // belongs to the tile picture at the same index.
        if (asset.file == SpriteTrackTiles) tileMasks_.load(asset.member);
    }

    closeArchive();
    textFont_.load(kFontResource);

    for (int i = 0; i < kSoundCount; ++i) {
        // Only a buffer failure is remembered; any other result is passed over and loading
        // continues.
        if (soundEffects_[i].load(kSoundResources[i]) == SoundLoadResult::BufferFailed) {
            soundBufferFailed_ = true;
        }
    }
}

World& Game::worldOfPalette(std::string_view palette) {
    if (palette == kSpriteAssets[SpriteIntro].palette) return introWorld_;
    if (palette == kSpriteAssets[SpriteCar].palette) return playWorld_;
    return adWorld_;
}

void Game::buildImages() {
    sprites_[SpriteObstacle].copyMasksFrom(sprites_[SpriteObstacleMask]);
    sprites_[SpriteCar].copyMasksFrom(sprites_[SpriteCarMask]);
    for (int i = 0;
         i < 2 && i < sprites_[SpriteTeacher].count() && i < sprites_[SpriteTeacherMask].count();
         ++i) {
        sprites_[SpriteTeacher].frame(i)->copyMasksFrom(*sprites_[SpriteTeacherMask].frame(i));
    }
    // Frame 4 serves as the mask picture of frame 0, hence at least five frames are needed.
    if (sprites_[SpriteBystander].count() > 4) {
        sprites_[SpriteBystander].frame(0)->copyMasksFrom(*sprites_[SpriteBystander].frame(4));
    }

    // The knocked-over teacher: frame 1 turned a quarter clockwise.
    Surface* fallen = sprites_[SpriteTeacher].appendNew(65, 65);
    // The count already includes the new frame, so more than 2 means that two pictures were
    // loaded. With only one loaded, index 1 would be the new frame itself.
    if (sprites_[SpriteTeacher].count() > 2)
        fallen->draw(frameOf(sprites_[SpriteTeacher], 1), 20, 0);
    fallen->rotate90();
    // Transparency and masks are taken after the turn, so that they match the final pixels.
    fallen->scanTransparency();
    fallen->buildMasks();

    // Track tiles: asphalt under each border picture, then six road tiles.
    for (int i = 0; i < sprites_[SpriteTrackTiles].count(); ++i) {
        Surface* tile = tileImages_.appendNew(kTileWidth, kTileHeight);
        tile->draw(frameOf(sprites_[SpriteAsphalt], 0), 0, 0);
        tile->draw(frameOf(sprites_[SpriteTrackTiles], i), 0, 0);
    }
    // The value -1 stands for bare asphalt. Frame 0 is left out because it is already drawn under
    // each tile.
    const int roadMarks[6] = {-1, 1, 2, 3, 4, 5};
    for (int mark : roadMarks) {
        Surface* tile = tileImages_.appendNew(kTileWidth, kTileHeight);
        tile->draw(frameOf(sprites_[SpriteAsphalt], 0), 0, 0);
        if (mark >= 0 && mark < sprites_[SpriteAsphalt].count())
            tile->draw(frameOf(sprites_[SpriteAsphalt], mark), 0, 0);
        // One mask is appended for each road tile, which keeps both lists in step: after N border
        // tiles, the road tiles have indices N to N + 5.
        tileMasks_.appendNew(kTileWidth, kTileHeight)->fill(kDrivable);
    }
    for (int i = 0; i < tileImages_.count(); ++i) tileImages_.frame(i)->scanTransparency();

    appendFilled(paperImages_, 4, 2, 0xFFFFFFFF, true);
    appendFilled(paperImages_, 8, 8, 0xFFFFFFFF, true);
    appendFilled(pickupImages_, 30, 10, 0x00000000, false);

    // Two more can frames, turned a quarter.
    for (int i = 0; i < 2 && sprites_[SpriteCan].count() >= 2; ++i) {
        // The turned copies go to the end of the list: with two frames loaded, they become frames
        // 2 and 3.
        Surface* turned = sprites_[SpriteCan].appendCopy(frameOf(sprites_[SpriteCan], i));
        turned->rotate90();
        turned->buildMasks();
        turned->buildRuns();
    }
}

void Game::buildHud() {
    scoreLabel_ = &playWorld_.createKept<Sprite>(frameOf(sprites_[SpriteHud], 10));
    scoreLabel_->setPosition(90, 291, -1000);

    scoreCounter_ = &playWorld_.createKept<CounterDisplay>(sprites_[SpriteHud]);
    scoreCounter_->spacing = 1;
    scoreCounter_->alignment = CounterDisplay::kLeftEdge;
    scoreCounter_->setPosition(90 + 30, 291 - 6, -1000 - 1);

    lifeFaceOffset_ = random() % 4;
    for (int i = 0; i < 4; ++i) {
        // The faces wrap around from a random start: an offset of 3 gives frames 3, 0, 1, 2.
        lifeIcons_[i] = &playWorld_.createKept<Sprite>(
            frameOf(sprites_[SpriteLife], (lifeFaceOffset_ + i) % 4));
        lifeIcons_[i]->setPosition(float(14 * i + 10), 291, -1001);
    }

    // This counter belongs to the game itself and is in no world, unlike the score and lives
    // counters.
    levelCounter_ = std::make_unique<CounterDisplay>(sprites_[SpriteHud]);
    livesCounter_ = &playWorld_.createKept<CounterDisplay>(sprites_[SpriteHud]);
    livesCounter_->setPosition(-500, -500, 1000);

    Surface& bar = frameOf(sprites_[SpriteHud], 12);
    bar.fadeAlpha(128);
    bar.buildRuns();
    hudBar_ = &playWorld_.createKept<Sprite>(bar);
    hudBar_->setPosition(210, 291, -1000);
    Sprite& schoolEnd = playWorld_.createKept<Sprite>(frameOf(sprites_[SpriteHud], 13));
    schoolEnd.setPosition(210 + 190, 291, -1000 - 1);
    Sprite& startEnd = playWorld_.createKept<Sprite>(frameOf(sprites_[SpriteHud], 14));
    startEnd.setPosition(210 - 30, 291, -1000 - 1);

    Surface& marker = frameOf(sprites_[SpriteHud], 11);
    marker.fadeAlpha(64);
    marker.buildRuns();
    progressMarker_ = &playWorld_.createKept<Sprite>(marker);
    updateProgressMarker(0);
}

void Game::buildCameraAndTrack() {
    cameraTarget_ = &playWorld_.createKept<Sprite>();
    cameraTarget_->setPosition(210, -150, 1000);
    trackColumns_ = kDefaultTrackColumns;
    trackMap_ = &playWorld_.createKept<TileMap>();
    trackMap_->setTiles(&tileImages_);
    trackMap_->setLookupTiles(&tileMasks_);
    trackMap_->setOutsideValue(kDrivable);
    trackMap_->setPosition(0, 0, 500);
    trackMap_->resizeMap(trackColumns_, kTrackRows);
    trackMap_->setViewSize(kScreenWidth, kScreenHeight);
    trackMap_->setMargins(0);
    // The target takes its position relative to the map and the map follows the target, so both
    // must exist before they are linked.
    cameraTarget_->setReference(trackMap_);
    trackMap_->follow = cameraTarget_;
}

void Game::buildTitleAndInterlude() {
    introWorld_.create<PictureActor>(frameOf(sprites_[SpriteIntro], 0));
    introWorld_.create<TextBox>().setFont(&textFont_);

    buildLevel();  // no lives yet: returns at once
    adIndex_ = random() % 3;

    for (int i = 0; i < 3; ++i) {
        // The three advertisement lists must follow one another in the sprite enumeration.
        // Overlays get groups 5 to 7 and base pictures 0 to 2, in the order of adIndex_.
        PictureActor& overlay = adWorld_.create<PictureActor>(frameOf(sprites_[SpriteAd1 + i], 1));
        overlay.group = i + 5;
        overlay.setPosition(-1000, -1000, 500);
        PictureActor& base = adWorld_.create<PictureActor>(frameOf(sprites_[SpriteAd1 + i], 0));
        base.group = i;
        base.setPosition(-1000, -1000, 500);
    }
    TextBox& prompt = adWorld_.create<TextBox>();
    prompt.setFont(&textFont_);
    prompt.group = 1;
}

void Game::updateProgressMarker(int percent) {
    // Starting from the bar's position each time keeps repeated calls from adding up. At 50
    // percent the marker stands 85 to the right of the bar's position, at 100 percent 170.
    progressMarker_->setPosition(hudBar_->position());
    progressMarker_->moveBy(float(percent) * 1.7f, -2, -1);
}

void Game::updateLifeIcons() {
    // With two lives, icons 0 and 1 show; above four lives, all four show and the number is no
    // longer visible from them.
    for (int i = 0; i < 4; ++i) lifeIcons_[i]->visible = i < lives();
}

int Game::charmPercentage() const {
    // Without girls on the track the result is 0, which avoids a division by zero. The division
    // rounds down: 2 of 3 gives 66.
    return girlsTotal == 0 ? 0 : girlsCharmed * 100 / girlsTotal;
}

int Game::mapX() const {
    return trackMap_->pixelX();
}

Surface& Game::frameOf(ImageList& list, int index) {
    Surface* frame = list.frame(index);
    // The blank surface is shared, so a change made through the returned reference reaches every
    // user of it.
    return frame ? *frame : blank_;
}

}  // namespace quenby
