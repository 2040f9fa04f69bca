#include "game/replay_player.h"

#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "game/game.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "gfx/screen_surface.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/resources.h"

namespace quenby {

namespace {

// Time that moves only when a tick moves it (a sleep moves it too).
class TickClock : public Clock {
public:
    std::uint32_t nowMs() override { return now_; }
    void sleepMs(std::uint32_t ms) override { now_ += ms; }
    void requestTimerPeriod(std::uint32_t) override {}
    void advance(std::uint32_t ms) { now_ += ms; }

private:
    std::uint32_t now_ = 0;
};

// No key is ever down: the replay's playback answers every poll.
class NoKeys : public KeyState {
public:
    int query(int) override { return 0; }
};

// The program around a replayed game: texts are their keys, the sound
// switches are on as in a fresh installation, the start command is kept
// for the loop.
class ReplayHost : public GameHost {
public:
    void postCommand(int commandId) override { command = commandId; }
    std::string translate(std::string_view key) override { return std::string(key); }
    bool bonusShown() override { return bonus_; }
    void setBonusShown() override { bonus_ = true; }
    void openBonusPage() override {}
    bool musicEnabled() override { return true; }
    bool soundEffectsEnabled() override { return true; }

    int command = 0;

private:
    bool bonus_ = false;
};

}  // namespace

void resetProgramState(const ResourceTable& resources) {
    setModuleResources(&resources);
    Game::trackMemory() = {};
    idleShakeUp = false;
    endSequenceTicks = 0;
}

ReplayOutcome playReplay(Game& game, const std::function<void()>& tick, const Replay& replay,
                         const std::function<bool()>& keepGoing,
                         const std::function<void(Game&)>& eachTick) {
    tick();  // the title is on screen
    game.watchReplay(replay);
    ReplayOutcome outcome;
    const ReplayPlayback* playback = game.playback();
    while (playback && !playback->exhausted()) {
        tick();
        if (eachTick && playback->tick() > 0) eachTick(game);
        if (playback->tick() > 0 && game.gameOver) {
            outcome.gameOver = true;
            break;
        }
        if ((playback->tick() & 255) == 0 && !keepGoing()) {
            outcome.timedOut = true;
            break;
        }
    }
    if (playback) outcome.ticks = playback->tick();
    outcome.score = game.score();
    return outcome;
}

ReplayOutcome playReplayAlone(const Replay& replay, const ResourceTable& resources,
                              const std::function<bool()>& keepGoing) {
    resetProgramState(resources);
    TickClock clock;
    NoKeys keys;
    const bool foreground = true;
    KeyboardController keyboard(keys, foreground);
    MouseController mouse;
    ReplayHost host;
    screen().resize(kScreenWidth, kScreenHeight);
    Game game(host, LoopDevices{clock, keyboard, mouse, screen()});
    screen().resize(1, 1);
    // One tick as the main loop runs it, the start command included.
    auto tick = [&] {
        clock.advance(GameLoop::kDefaultTickMs);
        game.runFrame();
        int command = host.command;
        host.command = 0;
        if (command == kStartCommand && game.startAllowed) {
            game.resyncClock();
            game.startRequested = true;
        }
    };
    return playReplay(game, tick, replay, keepGoing);
}

}  // namespace quenby
