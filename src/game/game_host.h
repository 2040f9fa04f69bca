#pragma once

#include <string>
#include <string_view>

namespace quenby {

struct Replay;

// What the game needs from the program around it: the main window's
// pending command, the translated texts, the "bonus" setting, the bonus web
// page and the two sound switches of the menu. The desktop program provides
// the real ones; tests and the headless runner provide their own.
class GameHost {
public:
    virtual ~GameHost() = default;

    // Stores a command for the main loop, as a menu item would.
    virtual void postCommand(int commandId) = 0;
    // The text of a translation key such as "[space_continue]".
    virtual std::string translate(std::string_view key) = 0;
    // The bonus page has been opened on this installation (setting "bonus" is 1).
    virtual bool bonusShown() = 0;
    virtual void setBonusShown() = 0;
    // Shows the redirect page "/redirect.asp?gameid=38&button=bonus".
    virtual void openBonusPage() = 0;
    virtual bool musicEnabled() = 0;
    virtual bool soundEffectsEnabled() = 0;
    // A game played by the player's keys has ended; its replay.
    virtual void gameRecorded(const Replay&) {}
};

}  // namespace quenby
