#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "audio/music_player.h"
#include "audio/sound_effect.h"
#include "engine/counter_display.h"
#include "engine/game_loop.h"
#include "engine/sprite.h"
#include "engine/world.h"
#include "game/game_constants.h"
#include "game/replay_recorder.h"
#include "game/sprite_assets.h"
#include "gfx/image_list.h"

namespace quenby {

class Actor;
class Car;
class GameHost;
class TextBox;
class TileMap;

// The game: three worlds (title, play, interlude), every picture, sound and
// tune, and the rules that run once per tick after the current world has
// been updated.
class Game : public GameLoop {
public:
    Game(GameHost& host, LoopDevices devices);
    ~Game() override;

    void onTick() override;
    // Back to the title screen with a fresh score, level and lives.
    void newGame();
    // The picture of a pause: the last frame at half brightness with the
    // text centred on it in the game's own font.
    void drawPausedPicture(std::string_view text);
    // The same with lines of text, one above the other, the marked one (a
    // menu's choice) between arrows in a colour of its own. Drawn again
    // over its own picture, it starts from the frame it first dimmed.
    void drawPausedPicture(const std::vector<std::string>& lines, int marked = -1);
    // The same over a scene that goes on below it (the title's high-score
    // table): drawn again only when the scene drew or the lines changed.
    // keepPictureOverScene, once the pass drew all it draws over it, lets a
    // scene that does not change leave it standing; endPictureOverScene
    // puts the scene's picture back when it still stands.
    void drawPictureOverScene(const std::vector<std::string>& lines);
    void keepPictureOverScene();
    void endPictureOverScene();
    // A short label in the game's font at the picture's top right corner
    // ("Ljud av"), drawn again only once the picture was drawn anew.
    void drawLabel(std::string_view text);

    // The program's score, read by the main loop.
    CounterDisplay& scoreCounter() { return *scoreCounter_; }
    CounterDisplay& levelCounter() { return *levelCounter_; }
    CounterDisplay& livesCounter() { return *livesCounter_; }
    int score() const { return scoreCounter_->value(); }
    int level() const { return levelCounter_->value(); }
    int lives() const { return livesCounter_->value(); }
    int speed() const { return speed_; }
    int trackColumns() const { return trackColumns_; }
    int charmPercentage() const;
    bool levelEnding() const { return levelEnding_; }
    int adIndex() const { return adIndex_; }
    Car* car() const { return car_; }
    Sprite* cameraTarget() const { return cameraTarget_; }
    TileMap* trackMap() const { return trackMap_; }
    World& introWorld() { return introWorld_; }
    World& playWorld() { return playWorld_; }
    World& adWorld() { return adWorld_; }
    MusicPlayer* currentTune() const { return currentTune_; }
    MusicPlayer& tune(int index) { return tunes_[index]; }
    MusicPlayer& victoryTune() { return victoryTune_; }
    ImageList& tileImages() { return tileImages_; }
    IndexedImageList& tileMasks() { return tileMasks_; }
    ImageList& teacherImages() { return sprites_[SpriteTeacher]; }
    ImageList& canImages() { return sprites_[SpriteCan]; }
    const SoundEffect& soundEffect(int index) const { return soundEffects_[index]; }
    // A sound effect could not get its buffers: the program shows the fatal
    // message and ends.
    bool soundBufferFailed() const { return soundBufferFailed_; }

    // The value of the spacing memories and the toggle, which last for the
    // whole run of the program.
    struct TrackMemory {
        int lastEncounterColumn = 0;
        int lastTeacherColumn = 0;
        int lastBystanderColumn = 0;
        int lastFixedObstacleColumn = 0;
        bool obstacleFromTop = false;
    };
    static TrackMemory& trackMemory();

    // Reseeds the random generator, and the next game starts from this
    // seed (tests and the runner replay a game); without one a game draws
    // its seed from the clock.
    void seedRandom(std::uint32_t seed) {
        random_.seed(seed);
        nextSeed_ = seed;
    }
    // The seed the current (or last) game started from.
    std::uint32_t gameSeed() const { return gameSeed_; }

    // Back to the title, from where the next tick starts the replay's game
    // played by its recorded keys; nothing is recorded of it, and no play
    // time counted. A label, when given, stands in the corner in the game's
    // font while it plays; toTitleAtEnd goes back to the title once the
    // replay has ended (else its end stays on screen).
    void watchReplay(Replay replay, std::string_view label = {}, bool toTitleAtEnd = false);
    // The same with a game the autopilot plays from a seed of the clock,
    // back to the title at its game over.
    void watchAutopilot(std::string_view label);
    // Ends the replay being watched: back to the title, where each key
    // held now counts only once it has been let go.
    void stopWatching();
    // The replay plays this many times as fast (1 to 8).
    void setWatchSpeed(int times);
    int watchSpeed() const { return watchSpeed_; }
    // The replay being watched, or null.
    const ReplayPlayback* playback() const { return playback_.get(); }
    // A game is being watched: a replay or the autopilot.
    bool watching() const { return playback_ != nullptr || pilot_ != nullptr; }
    bool recording() const { return recording_; }
    // Ends the recording of the game in progress where it is, as the end of
    // a game does; its replay becomes the last one.
    void finishRecording();
    // The replay of the last game played by the player's keys.
    const std::optional<Replay>& lastReplay() const { return lastReplay_; }

    bool isOnScreen(const Actor& actor) const;
    bool isLeftBehind(const Actor& actor) const;
    int probeTrack() const;

    void buildLevel();
    void buildTrack();
    void placeEncounterOrTeacher(int type, int column);
    void placeDecoration(int type, int column);
    void setTrackColumns(int columns) { trackColumns_ = columns; }

    // Girls placed on the current track and girls picked up on it.
    int girlsTotal = 0;
    int girlsCharmed = 0;

private:
    void takeOrRestorePauseBackdrop();
    void loadAssets();
    // The world whose pictures a palette of the asset set is for.
    World& worldOfPalette(std::string_view palette);
    void buildImages();
    void buildHud();
    void buildCameraAndTrack();
    void buildTitleAndInterlude();

    // The current tune plays while the music is on and stops when it is
    // off, on every screen.
    void followMusicSwitch();
    void stepWorld();
    void showWatchLabel(std::string_view label);
    void beginGame();
    void followReplay();
    ReplayStart startState() const;
    void restoreStartState(const ReplayStart& start);
    void titleStep();
    void playTick();
    void levelEndStep();
    void interludeStep();
    void showLevelTitle();
    void startLevelEnd();
    void startGameOver();
    void crash();
    void steerApproach(int screenX);
    void steerByPlayer(int screenX);
    void launchPaper();
    void launchCan();
    void updateTrackActors();
    void blinkPrompt(TextBox& prompt);

    void updateProgressMarker(int percent);
    void updateLifeIcons();
    void setScore(int points) { scoreCounter_->set(kCounterBias + points); }
    void award(int points) { scoreCounter_->add(kCounterBias + points); }
    void moveCarAndPassengers(float dx, float dy, float dz, float passengerDx, float passengerDy,
                              float passengerDz);
    void placeCrossingObstacle(int column);
    void playSound(int index) { soundEffects_[index].play(); }
    int random() { return int(random_() & 0x7FFFFFFF); }
    int mapX() const;
    // Frame index of a list, or a blank picture when the list is empty (its
    // file was missing), so that a missing asset shows as nothing.
    Surface& frameOf(ImageList& list, int index);

    // A new sprite in the play world whose x is a track coordinate.
    template <typename... Args>
    Sprite& addTrackSprite(Args&&... args) {
        Sprite& sprite = playWorld_.create<Sprite>(std::forward<Args>(args)...);
        sprite.setReference(trackMap_);
        return sprite;
    }

    GameHost& host_;
    std::mt19937 random_;
    std::optional<std::uint32_t> nextSeed_;
    std::uint32_t gameSeed_ = 0;
    ReplayRecorder recorder_;
    bool recording_ = false;
    std::unique_ptr<ReplayPlayback> playback_;
    // The autopilot's keys while it plays the watched game.
    std::unique_ptr<InputTap> pilot_;
    bool pilotStarted_ = false;
    bool watchToTitle_ = false;
    int watchSpeed_ = 1;
    std::array<TextBox*, 2> watchLabels_{};  // in the play world and the interlude
    std::unique_ptr<InputTap> heldKeys_;
    std::optional<Replay> lastReplay_;

    int lifeFaceOffset_ = 0;
    int adIndex_ = 0;
    int speed_ = 3;
    int trackColumns_ = kDefaultTrackColumns;
    int interludeTicks_ = 0;
    int bonusLevel_ = 3;
    int scoreAtLevelStart_ = 0;
    World introWorld_;
    World playWorld_;
    World adWorld_;
    bool levelEnding_ = false;
    bool restartLevel_ = false;
    Car* car_ = nullptr;
    std::array<Sprite*, 4> passengers_{};
    int pickupTimer_ = -1, paperTimer_ = -1, canTimer_ = -1;
    Sprite* pickupZone_ = nullptr;
    Sprite* heartIcon_ = nullptr;
    Sprite* boostImage_ = nullptr;
    Sprite* cameraTarget_ = nullptr;
    TileMap* trackMap_ = nullptr;
    Sprite* splash_ = nullptr;
    Sprite* emptyCar_ = nullptr;
    Sprite* scoreLabel_ = nullptr;
    Sprite* hudBar_ = nullptr;
    Sprite* progressMarker_ = nullptr;
    std::array<Sprite*, 4> lifeIcons_{};
    TextBox* levelTitle_ = nullptr;
    std::unique_ptr<CounterDisplay> levelCounter_;
    CounterDisplay* livesCounter_ = nullptr;
    CounterDisplay* scoreCounter_ = nullptr;
    int blinkCounter_ = 0;

    // Every sprite file of the asset set, by its SpriteFile.
    std::array<ImageList, kSpriteFileCount> sprites_;
    IndexedImageList tileMasks_;
    ImageList textFont_;
    ImageList tileImages_, paperImages_, pickupImages_;
    Surface blank_{0, 0};
    // The frame under the paused picture, and the screen's version just
    // after the paused picture was drawn.
    std::vector<std::uint32_t> pauseBackdrop_;
    SurfacePixels::Version afterPausedPicture_;
    SurfacePixels::Version afterLabel_;
    // The lines over the scene, and the screen's version once the pass drew
    // over them, while they stand.
    std::vector<std::string> linesOverScene_;
    std::optional<SurfacePixels::Version> afterPictureOverScene_;

    std::array<SoundEffect, kSoundCount> soundEffects_;
    bool soundBufferFailed_ = false;
    std::array<MusicPlayer, 4> tunes_;
    MusicPlayer* currentTune_ = nullptr;
    MusicPlayer victoryTune_;
};

// The program-wide state that outlives games and levels.
extern int endSequenceTicks;
extern bool idleShakeUp;

}  // namespace quenby
