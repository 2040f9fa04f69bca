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

constexpr int kArchiveResource = 247;
constexpr int kFontResource = 248;
constexpr int kFirstTuneResource = 271;
constexpr int kVictoryTuneResource = 275;
constexpr int kSoundResources[kSoundCount] = {397, 398, 399, 400, 401, 402, 406};

// Loads a tune from its raw-data resource.
void loadTune(MusicPlayer& player, int resourceId) {
    DataStream stream;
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

Game::TrackMemory& Game::trackMemory() {
    static TrackMemory memory;
    return memory;
}

Game::Game(GameHost& host, LoopDevices devices)
    : GameLoop(devices), host_(host), random_(devices.clock.nowMs()) {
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
    for (MusicPlayer& tune : tunes_) tune.stop();
    victoryTune_.stop();
}

void Game::loadAssets() {
    openArchive(kArchiveResource);
    introWorld_.palette.load("intro.pal");
    playWorld_.palette.load("game.pal");
    adWorld_.palette.load("ad1.pal");

    introWorld_.palette.apply();
    introImages_.load("intro.ani");

    playWorld_.palette.apply();
    asphaltImages_.load("asfalt.ani");
    girlImages_.load("bitch.ani");
    nerdImages_.load("guy.ani");
    teacherImages_.load("slips.ani");
    teacherMasks_.load("slips_mask.ani");
    tileSource_.load("spelplan.ani");
    tileMasks_.load("spelplan.ani");
    hudImages_.load("font.ani");
    canImages_.load("beercan.ani");
    carImages_.load("bilen.ani");
    carMasks_.load("bilen_mask.ani");
    bystanderImages_.load("statist.ani");
    const char* passengerFiles[4] = {"orvel.ani", "pemko.ani", "ruzzo.ani", "damli.ani"};
    for (int i = 0; i < 4; ++i) passengerImages_[i].load(passengerFiles[i]);
    obstacleImages_.load("hinder.ani");
    obstacleMasks_.load("hinder_mask.ani");
    heartImages_.load("heart.ani");
    lifeImages_.load("liv.ani");
    splashImages_.load("splash.ani");
    schoolImages_.load("school.ani");
    paradeGirlImages_.load("t_girls.ani");
    schoolSignImages_.load("school_skylt.ani");
    logoImages_.load("quenby.ani");
    bandImages_.load("bm_boys.ani");

    adWorld_.palette.apply();
    adImages_[0].load("annons1.ani");
    adWorld_.palette.load("ad2.pal");
    adWorld_.palette.apply();
    adImages_[1].load("annons2.ani");
    adWorld_.palette.load("ad4.pal");
    adWorld_.palette.apply();
    adImages_[2].load("annons4.ani");

    closeArchive();
    textFont_.load(kFontResource);

    for (int i = 0; i < kSoundCount; ++i) {
        if (soundEffects_[i].load(kSoundResources[i]) == SoundLoadResult::BufferFailed) {
            soundBufferFailed_ = true;
        }
    }
}

void Game::buildImages() {
    obstacleImages_.copyMasksFrom(obstacleMasks_);
    carImages_.copyMasksFrom(carMasks_);
    for (int i = 0; i < 2 && i < teacherImages_.count() && i < teacherMasks_.count(); ++i) {
        teacherImages_.frame(i)->copyMasksFrom(*teacherMasks_.frame(i));
    }
    if (bystanderImages_.count() > 4) {
        bystanderImages_.frame(0)->copyMasksFrom(*bystanderImages_.frame(4));
    }

    // The knocked-over teacher: frame 1 turned a quarter clockwise.
    Surface* fallen = teacherImages_.appendNew(65, 65);
    if (teacherImages_.count() > 2) fallen->draw(frameOf(teacherImages_, 1), 20, 0);
    fallen->rotate90();
    fallen->scanTransparency();
    fallen->buildMasks();

    // Track tiles: asphalt under each border picture, then six road tiles.
    for (int i = 0; i < tileSource_.count(); ++i) {
        Surface* tile = tileImages_.appendNew(kTileWidth, kTileHeight);
        tile->draw(frameOf(asphaltImages_, 0), 0, 0);
        tile->draw(frameOf(tileSource_, i), 0, 0);
    }
    const int roadMarks[6] = {-1, 1, 2, 3, 4, 5};
    for (int mark : roadMarks) {
        Surface* tile = tileImages_.appendNew(kTileWidth, kTileHeight);
        tile->draw(frameOf(asphaltImages_, 0), 0, 0);
        if (mark >= 0 && mark < asphaltImages_.count())
            tile->draw(frameOf(asphaltImages_, mark), 0, 0);
        tileMasks_.appendNew(kTileWidth, kTileHeight)->fill(kDrivable);
    }
    for (int i = 0; i < tileImages_.count(); ++i) tileImages_.frame(i)->scanTransparency();

    appendFilled(paperImages_, 4, 2, 0xFFFFFFFF, true);
    appendFilled(paperImages_, 8, 8, 0xFFFFFFFF, true);
    appendFilled(pickupImages_, 30, 10, 0x00000000, false);

    // Two more can frames, turned a quarter.
    for (int i = 0; i < 2 && canImages_.count() >= 2; ++i) {
        Surface* turned = canImages_.appendCopy(frameOf(canImages_, i));
        turned->rotate90();
        turned->buildMasks();
        turned->buildRuns();
    }
}

void Game::buildHud() {
    scoreLabel_ = &playWorld_.createKept<Sprite>(frameOf(hudImages_, 10));
    scoreLabel_->setPosition(90, 291, -1000);

    scoreCounter_ = &playWorld_.createKept<CounterDisplay>(hudImages_);
    scoreCounter_->spacing = 1;
    scoreCounter_->alignment = CounterDisplay::kLeftEdge;
    scoreCounter_->setPosition(90 + 30, 291 - 6, -1000 - 1);

    lifeFaceOffset_ = random() % 4;
    for (int i = 0; i < 4; ++i) {
        lifeIcons_[i] =
            &playWorld_.createKept<Sprite>(frameOf(lifeImages_, (lifeFaceOffset_ + i) % 4));
        lifeIcons_[i]->setPosition(float(14 * i + 10), 291, -1001);
    }

    levelCounter_ = std::make_unique<CounterDisplay>(hudImages_);
    livesCounter_ = &playWorld_.createKept<CounterDisplay>(hudImages_);
    livesCounter_->setPosition(-500, -500, 1000);

    Surface& bar = frameOf(hudImages_, 12);
    bar.fadeAlpha(128);
    bar.buildRuns();
    hudBar_ = &playWorld_.createKept<Sprite>(bar);
    hudBar_->setPosition(210, 291, -1000);
    Sprite& schoolEnd = playWorld_.createKept<Sprite>(frameOf(hudImages_, 13));
    schoolEnd.setPosition(210 + 190, 291, -1000 - 1);
    Sprite& startEnd = playWorld_.createKept<Sprite>(frameOf(hudImages_, 14));
    startEnd.setPosition(210 - 30, 291, -1000 - 1);

    Surface& marker = frameOf(hudImages_, 11);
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
    cameraTarget_->setReference(trackMap_);
    trackMap_->follow = cameraTarget_;
}

void Game::buildTitleAndInterlude() {
    introWorld_.create<PictureActor>(frameOf(introImages_, 0));
    introWorld_.create<TextBox>().setFont(&textFont_);

    buildLevel();  // no lives yet: returns at once
    adIndex_ = random() % 3;

    for (int i = 0; i < 3; ++i) {
        PictureActor& overlay = adWorld_.create<PictureActor>(frameOf(adImages_[i], 1));
        overlay.group = i + 5;
        overlay.setPosition(-1000, -1000, 500);
        PictureActor& base = adWorld_.create<PictureActor>(frameOf(adImages_[i], 0));
        base.group = i;
        base.setPosition(-1000, -1000, 500);
    }
    TextBox& prompt = adWorld_.create<TextBox>();
    prompt.setFont(&textFont_);
    prompt.group = 1;
}

void Game::updateProgressMarker(int percent) {
    progressMarker_->setPosition(hudBar_->position());
    progressMarker_->moveBy(float(percent) * 1.7f, -2, -1);
}

void Game::updateLifeIcons() {
    for (int i = 0; i < 4; ++i) lifeIcons_[i]->visible = i < lives();
}

int Game::charmPercentage() const {
    return girlsTotal == 0 ? 0 : girlsCharmed * 100 / girlsTotal;
}

int Game::mapX() const {
    return trackMap_->pixelX();
}

Surface& Game::frameOf(ImageList& list, int index) {
    Surface* frame = list.frame(index);
    return frame ? *frame : blank_;
}

}  // namespace quenby
