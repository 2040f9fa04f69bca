#pragma once

#include "game/game_host.h"

namespace quenby {

class OnlineServices;
class Settings;
class Translator;

// The game's view of the desktop program: the main window's pending
// command, the Swedish (or English) texts, the "bonus" setting, the bonus
// page in the browser and the menu's sound switches.
class DesktopGameHost : public GameHost {
public:
    DesktopGameHost(Translator& translator, Settings& settings, OnlineServices& online);

    void postCommand(int commandId) override;
    std::string translate(std::string_view key) override;
    bool bonusShown() override;
    void setBonusShown() override;
    void openBonusPage() override;
    bool musicEnabled() override;
    bool soundEffectsEnabled() override;

private:
    Translator& translator_;
    Settings& settings_;
    OnlineServices& online_;
};

}  // namespace quenby
