#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "harness/autopilot_keys.h"
#include "harness/headless_game.h"

namespace quenby {

// One key event of an input script: at tick `tick`, `action` ("down", "up"
// or "tap") on key `key` ("left", "right", "up", "down", "space", "return").
struct ScriptedKey {
    std::uint32_t tick;
    std::string action;
    int key;
};

// Reads "TICK ACTION KEY" lines; '#' starts a comment. False, with the
// line number in error, on a bad line (a tick that is not 0 to 4294967295
// in plain digits, a missing or unknown action or key, anything after the
// key) and for a script without a single key event.
bool parseInputScript(const std::string& text, std::vector<ScriptedKey>& out, std::string& error);

struct PlayOptions {
    std::uint32_t seed = 1;
    // The resources the game loads from; the program's own when null.
    const ResourceTable* resources = nullptr;
    std::uint32_t maxTicks = 25 * 60 * 10;
    int levelEnds = 3;  // stop after this many level ends (or game over)
    bool realTime = false;
    std::vector<ScriptedKey> script;  // empty: the autopilot drives
    int frameEvery = 0;               // write every Nth tick; 0: none
    std::vector<std::uint32_t> frameAt;
    std::string outPrefix = "frame";
    // Not empty: the folder for three pictures that show the game, at twice
    // the size: title.png (the title screen), play.png (a level being played)
    // and school.png (the school at the first level end).
    std::string screenshotFolder;
    bool quiet = false;
    // false: the screen shrinks to a single pixel, so that the drawing pass
    // each tick ends with does no pixel work (and no frames are written).
    bool draw = true;
    // Called on the first tick of every level built, with the game.
    std::function<void(Game&)> levelBuilt;
};

// One level as it was played: when it was built and how it ended.
struct LevelRecord {
    enum class End { Unfinished, Won, Failed, Crash };
    int level = 0;  // the level index
    int speed = 0;
    std::uint32_t builtAt = 0;
    std::uint32_t endedAt = 0;
    End end = End::Unfinished;
    float carX = 0;  // where the car was when the level ended
};

// Counts of what happened during a session.
struct PlaySummary {
    std::uint32_t ticks = 0;
    int levelsBuilt = 0;
    int crashes = 0;
    int girlsCharmed = 0;
    int levelsWon = 0;
    int levelsFailed = 0;
    bool gameOver = false;
    int score = 0;
    int framesWritten = 0;
    int screenshotsWritten = 0;
    std::vector<LevelRecord> levels;
    double pilotSeconds = 0;  // wall time the autopilot took to choose its keys
};

// Runs the real game without a window on the fake (or the real) clock,
// driven by a script or the autopilot, and reports what happens.
class PlaySession {
public:
    explicit PlaySession(PlayOptions options);
    ~PlaySession();

    PlaySummary run();
    Game& game() { return headless_.game(); }

private:
    void applyScript(std::uint32_t tick);
    void watchEvents();
    void report(const std::string& line);
    void writeFrame(std::uint32_t tick);
    void takeScreenshots(std::uint32_t tick);
    void endLevel(LevelRecord::End end);

    PlayOptions options_;
    HeadlessGame headless_;
    AutopilotKeys autopilot_{headless_.keys};
    PlaySummary summary_;
    // What the previous tick showed, to notice events.
    float lastCarX_ = 1e9f;
    int lastLives_ = 0;
    int lastCharmed_ = 0;
    bool lastEnding_ = false;
    bool lastGameOver_ = true;
    bool playShot_ = false;
    bool schoolShot_ = false;
};

}  // namespace quenby
