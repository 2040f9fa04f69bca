/*
 * Plays a game without a window, tick by tick, and turns what changes between ticks into counts,
 * level records, printed lines and pictures. run() applies the script's keys or lets the autopilot
 * steer, ticks the game, and then has watchEvents() compare it with the last* fields. Pictures
 * come after that, because takeScreenshots() reads the level records watchEvents() has just
 * updated. summary_.ticks is set first in each round, since printed lines and records take their
 * time from it.
 */
#include "runner/play_session.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "engine/sprite.h"
#include "game/car.h"
#include "game/play_rules.h"
#include "gfx/screen_surface.h"
#include "platform/resources.h"
#include "runner/png_output.h"
#include "ui/translator.h"

namespace quenby {
namespace {

// When the screenshots are taken: a while into a level, with the road
// full; and once the band and the girls stand in front of the school.
constexpr std::uint32_t kPlayShotTicks = 340;
constexpr std::uint32_t kSchoolShotTicks = 170;

// No code here may be 0: parseInputScript() takes 0 to mean that the name was not found.
const struct {
    const char* name;
    int code;
} kKeyNames[] = {{"left", vk::kLeft}, {"right", vk::kRight}, {"up", vk::kUp},
                 {"down", vk::kDown}, {"space", vk::kSpace}, {"return", vk::kReturn}};

// The program's Swedish texts, as the window shows them.
Translator& swedishTexts() {
    static Translator translator;
    static bool loaded = false;
    // Set before the search, so the table is looked up only once; if it is missing, later calls
    // get the translator with nothing loaded.
    if (!loaded) {
        loaded = true;
        if (auto table = moduleResources().find(ResourceType::RawData, "strings_sv")) {
            translator.loadTable(
                std::string_view(reinterpret_cast<const char*>(table->data()), table->size()));
        }
    }
    return translator;
}

// What stopped the car: the track under one of its probe points, what it
// touched, or leaving the screen.
std::string crashCause(Game& game) {
    // A nonzero probe number settles the cause, so a track hit hides anything touched in the same
    // tick.
    if (int probe = game.probeTrack()) return "track at probe " + std::to_string(probe);
    const struct {
        int group;
        const char* name;
    } kinds[] = {{GroupTeacher, "teacher"},
                 {GroupCrossingObstacle, "crossing obstacle"},
                 {GroupFixedObstacle, "fixed obstacle"}};
    std::string cause;
    for (const auto& kind : kinds) {
        if (game.car()->wasHitBy(kind.group))
            cause += (cause.empty() ? "" : ", ") + std::string(kind.name);
    }
    // Leaving the screen is not measured but concluded, when neither the track nor one of the
    // three groups matches.
    return cause.empty() ? "off the screen" : cause;
}

}  // namespace

// Events gather in a local list and are appended to out only at the end, so a refused script
// leaves out as it was.
bool parseInputScript(const std::string& text, std::vector<ScriptedKey>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<ScriptedKey> keys;
    auto refuse = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#', find() gives npos and substr() keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string tickText, action, keyName, extra;
        if (!(fields >> tickText)) continue;  // blank or only a comment
        // Only plain decimal digits: a stream would take "-1" as 4294967295.
        if (tickText.find_first_not_of("0123456789") != std::string::npos || tickText.size() > 10 ||
            std::stoull(tickText) > UINT32_MAX) {
            // The length test runs before stoull() and keeps it from overflowing: ten digits reach
            // 9999999999 at most, which fits 64 bits. 4294967296 passes the length test and fails
            // the comparison.
            return refuse("\"" + tickText + "\" is not a tick number (0 to 4294967295)");
        }
        if (!(fields >> action >> keyName) ||
            (action != "down" && action != "up" && action != "tap")) {
            return refuse("expected down, up or tap and a key");
        }
        int code = 0;
        for (const auto& k : kKeyNames) {
            if (keyName == k.name) code = k.code;
        }
        if (code == 0) return refuse("unknown key " + keyName);
        if (fields >> extra) return refuse("unexpected \"" + extra + "\" after the key");
        keys.push_back({std::uint32_t(std::stoul(tickText)), action, code});
    }
    // An empty script would hand the game to the autopilot, which is not
    // what a script was given for.
    if (keys.empty()) return refuse("the script holds no key event");
    out.insert(out.end(), keys.begin(), keys.end());
    return true;
}

// headless_ is built from options_, not from the moved-from parameter, so options_ must stay
// declared before headless_ in the class.
PlaySession::PlaySession(PlayOptions options)
    : options_(std::move(options)),
      headless_(HeadlessOptions{.seed = options_.seed,
                                .resources = options_.resources,
                                .realTime = options_.realTime,
                                .draw = options_.draw}) {
    // The window's texts; no music, no sounds, the bonus page already seen.
    RecordingGameHost& host = headless_.host;
    for (const std::string& key : swedishTexts().keys()) {
        host.texts[key] = swedishTexts().translate(key);
    }
    host.music = false;
    host.sounds = false;
    host.bonus = true;
}

PlaySession::~PlaySession() = default;

void PlaySession::report(const std::string& line) {
    if (!options_.quiet) std::printf("tick %6u  %s\n", summary_.ticks, line.c_str());
}

// Scans the whole script each tick, so its lines need not be in tick order; events of the same
// tick apply in the order they were written.
void PlaySession::applyScript(std::uint32_t tick) {
    for (const ScriptedKey& k : options_.script) {
        if (k.tick != tick) continue;
        if (k.action == "down")
            headless_.keys.hold(k.key);
        else if (k.action == "up")
            headless_.keys.release(k.key);
        else
            headless_.keys.tap(k.key);
    }
}

// Only the first end of a level is recorded: once the last record is closed, or before a level has
// been built, the call does nothing.
void PlaySession::endLevel(LevelRecord::End end) {
    if (summary_.levels.empty() || summary_.levels.back().end != LevelRecord::End::Unfinished)
        return;
    LevelRecord& record = summary_.levels.back();
    record.end = end;
    record.endedAt = summary_.ticks;
    record.carX = game().car() ? game().car()->position().x : 0;
}

// Must run once after each game tick. The check for a new level comes first, so that a crash or
// level end seen in the same tick closes the new record. Each last* field is updated after its own
// check.
void PlaySession::watchEvents() {
    Game& g = game();
    if (Car* car = g.car()) {
        // A jump back of more than 200 means the car was put at the start of a level: from 900 to
        // 650 counts, from 900 to 750 does not. lastCarX_ starts at 1e9, so the first car seen
        // counts too.
        if (car->position().x < lastCarX_ - 200) {
            ++summary_.levelsBuilt;
            report("level " + std::to_string(g.level() + 1) + " built: " +
                   std::to_string(g.girlsTotal) + " girls, speed " + std::to_string(g.speed()));
            LevelRecord record;
            record.level = g.level();
            record.speed = g.speed();
            record.builtAt = summary_.ticks;
            summary_.levels.push_back(record);
            if (options_.levelBuilt) options_.levelBuilt(g);
        }
        lastCarX_ = car->position().x;
    }
    if (g.lives() < lastLives_) {
        ++summary_.crashes;
        report("crash (" + crashCause(g) + "), " + std::to_string(g.lives()) + " lives left");
        endLevel(LevelRecord::End::Crash);
    }
    lastLives_ = g.lives();
    // Adds the difference, so going from 3 to 5 in one tick adds 2 with a single line. A counter
    // that falls back adds nothing and becomes the new base.
    if (g.girlsCharmed > lastCharmed_) {
        summary_.girlsCharmed += g.girlsCharmed - lastCharmed_;
        report("girl charmed (" + std::to_string(g.girlsCharmed) + " of " +
               std::to_string(g.girlsTotal) + ")");
    }
    lastCharmed_ = g.girlsCharmed;
    // levelEnding() is counted only when it turns true, so an ending that lasts many ticks counts
    // once.
    if (g.levelEnding() && !lastEnding_) {
        bool won = rules::levelWon(g.charmPercentage());
        ++(won ? summary_.levelsWon : summary_.levelsFailed);
        endLevel(won ? LevelRecord::End::Won : LevelRecord::End::Failed);
        report(std::string("level ") + (won ? "won" : "failed") + " with " +
               std::to_string(g.charmPercentage()) + " %, score " + std::to_string(g.score()));
    }
    lastEnding_ = g.levelEnding();
    // lastGameOver_ starts true, so a flag already set before play is ignored; it has to be seen
    // false first.
    if (g.gameOver && !lastGameOver_ && g.currentWorld() != &g.introWorld()) {
        summary_.gameOver = true;
        report("game over with score " + std::to_string(g.score()));
    }
    lastGameOver_ = g.gameOver;
}

void PlaySession::writeFrame(std::uint32_t tick) {
    char name[32];
    std::snprintf(name, sizeof name, "-%06u.png", tick);
    if (savePng(screen(), options_.outPrefix + name)) ++summary_.framesWritten;
}

void PlaySession::takeScreenshots(std::uint32_t tick) {
    const char* name = nullptr;
    if (tick == 0) name = "title.png";
    for (const LevelRecord& level : summary_.levels) {
        bool playing = level.end == LevelRecord::End::Unfinished;
        bool endedAtSchool =
            level.end == LevelRecord::End::Won || level.end == LevelRecord::End::Failed;
        // A level built at tick 100 is due at tick 440 and only if still unfinished; otherwise a
        // later level gets the chance. The flag is set before saving, so a failed save is not
        // tried again.
        if (playing && tick == level.builtAt + kPlayShotTicks && !playShot_) {
            name = "play.png";
            playShot_ = true;
        } else if (endedAtSchool && tick == level.endedAt + kSchoolShotTicks && !schoolShot_) {
            name = "school.png";
            schoolShot_ = true;
        }
    }
    if (name && savePng(screen(), options_.screenshotFolder + "/" + name, 2))
        ++summary_.screenshotsWritten;
}

PlaySummary PlaySession::run() {
    Game& g = game();
    // Taken before the first tick, so that a life lost in that tick is noticed.
    lastLives_ = g.lives();
    for (std::uint32_t tick = 0; tick < options_.maxTicks; ++tick) {
        summary_.ticks = tick;
        if (options_.script.empty()) {
            auto start = std::chrono::steady_clock::now();
            autopilot_.steer(g);
            summary_.pilotSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } else {
            applyScript(tick);
        }
        headless_.tick();
        watchEvents();
        // The test for a positive frameEvery also prevents a division by zero. Tick 0 is a
        // multiple of any interval, so it is included.
        bool wanted = (options_.frameEvery > 0 && tick % std::uint32_t(options_.frameEvery) == 0);
        for (std::uint32_t at : options_.frameAt) wanted = wanted || at == tick;
        if (wanted && options_.draw) writeFrame(tick);
        if (!options_.screenshotFolder.empty() && options_.draw) takeScreenshots(tick);
        // Stop once the interlude after game over or after the last wanted
        // level end is on screen.
        bool enough =
            summary_.gameOver || summary_.levelsWon + summary_.levelsFailed >= options_.levelEnds;
        // Reaching the limit does not stop the run by itself; ticks go on until the interlude
        // shows or maxTicks is used up. Crashes do not count towards levelEnds.
        if (enough && g.currentWorld() == &g.adWorld()) break;
    }
    // summary_.ticks is the index of the last tick, not a count: 100 ticks without an early stop
    // leave 99.
    summary_.score = g.score();
    return summary_;
}

}  // namespace quenby
