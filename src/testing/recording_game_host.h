#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/game_host.h"

namespace quenby {

// A game host for tests, benchmarks and headless runs: it records the
// commands and the bonus page, answers with the texts it was given (or the
// key itself) and has switches for music, sounds and the "bonus" setting.
class RecordingGameHost : public GameHost {
public:
    void postCommand(int commandId) override { commands.push_back(commandId); }
    std::string translate(std::string_view key) override {
        auto text = texts.find(std::string(key));
        return text != texts.end() ? text->second : std::string(key);
    }
    bool bonusShown() override { return bonus; }
    void setBonusShown() override { bonus = true; }
    void openBonusPage() override { ++bonusPagesOpened; }
    bool musicEnabled() override { return music; }
    bool soundEffectsEnabled() override { return sounds; }

    // The newest command posted since the last call, as the main loop
    // executes one per pass; 0 when there is none.
    int takeCommand() {
        int newest = commands.empty() ? 0 : commands.back();
        commands.clear();
        return newest;
    }

    std::vector<int> commands;
    std::map<std::string, std::string> texts;
    bool bonus = false;
    int bonusPagesOpened = 0;
    bool music = true;
    bool sounds = true;
};

}  // namespace quenby
