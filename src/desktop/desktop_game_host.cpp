/*
 * Passes the game's requests on to the desktop side: commands, texts, the bonus setting and page,
 * and the sound switches. The host keeps references only, so the translator, settings and online
 * services must outlive it.
 */
#include "desktop/desktop_game_host.h"

#include "app/app_state.h"
#include "app/settings.h"
#include "desktop/online_services.h"
#include "ui/command_target.h"
#include "ui/translator.h"

namespace quenby {

DesktopGameHost::DesktopGameHost(Translator& translator, Settings& settings, OnlineServices& online)
    : translator_(translator), settings_(settings), online_(online) {}

void DesktopGameHost::postCommand(int commandId) {
    // With no command target set, the command is dropped, not queued.
    if (mainWindowCommands) mainWindowCommands->setPendingCommand(commandId);
}

std::string DesktopGameHost::translate(std::string_view key) {
    return translator_.translate(key);
}

bool DesktopGameHost::bonusShown() {
    return settings_.readInt("bonus") == 1;
}

void DesktopGameHost::setBonusShown() {
    settings_.writeInt("bonus", 1);
}

void DesktopGameHost::openBonusPage() {
    online_.links().openRedirectPage(RedirectButton::Bonus);
}

bool DesktopGameHost::musicEnabled() {
    // Unqualified, the name would find this method instead of the namespace's variable.
    return quenby::musicEnabled;
}

bool DesktopGameHost::soundEffectsEnabled() {
    return quenby::soundEffectsEnabled;
}

}  // namespace quenby
