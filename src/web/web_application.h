#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/player_settings.h"
#include "net/net_context.h"
#include "net/score_registration.h"
#include "net/web_links.h"
#include "web/web_services.h"
#include "web/web_window.h"

namespace quenby {

class Game;
class GameHost;
class Settings;
class System;
class WebSoundOutput;

// The program in the page. The browser calls frame at each animation frame
// (the game's own frame clock decides which 40 ms ticks are due), and the
// page's controls call the rest. A dialog is HTML on top of the page; while
// one is open no frame runs, and the clock is resynchronised when it closes,
// after which the rest of the pass (the later dialogs, F1) goes on.
class WebApplication : private RegistrationHost {
public:
    static constexpr int kMenuId = 128;
    static constexpr int kMaxAddress = 99;

    explicit WebApplication(System& system);
    ~WebApplication() override;

    void start(std::uint32_t sampleRate);
    void frame();
    void executeCommand(int commandId);

    // The page's dialog: a field's text as the player left it, and a press
    // of one of its buttons (which may wait for the network or a question).
    void setDialogField(int controlId, std::string_view utf8);
    void dialogButton(int controlId);
    // The tab was hidden and is shown again: skip the time away.
    void resume();
    // Writes "time": the play time of earlier runs and of this one, with the
    // stretch of play that is still running.
    void saveTime();

    WebWindow& window() { return window_; }
    Game* game() const { return game_.get(); }
    WebSoundOutput* sound() const { return sound_; }

private:
    enum class Dialog { None, Info, ScorePrompt, Registration, SendGame };

    void continuePass();
    void showLanguage(Language language);
    // The player's choices as check marks in the menu and as the volumes.
    void showPlayerSettings();
    void showInfo(std::string_view headKey, std::string_view bodyKey);
    void openDialog(Dialog dialog, int resourceId, const std::string& title,
                    const std::vector<std::pair<int, std::string>>& texts, int focusId);
    void openInfoBox();
    void openScorePrompt();
    void openRegistration();
    void openSendGame();
    void closeDialog();
    void sendRegistration();
    void sendGame();
    std::string field(int controlId) const;
    const std::string& text(std::string_view key) const;

    void setOkCaption(OkCaption caption) override;
    void resetScores() override;
    bool confirmAccepted() override;
    void storeLastLogin(std::string_view userName) override;

    System& system_;
    LocalStorageRegistry registry_;
    WebUrlOpener urls_;
    FetchHttpTransport transport_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<PlayerSettings> player_;
    std::unique_ptr<NetContext> net_;
    std::unique_ptr<WebLinks> links_;
    std::unique_ptr<ScoreRegistration> registration_;
    WebClock clock_;
    WebWindow window_;
    std::unique_ptr<GameHost> host_;
    std::unique_ptr<Game> game_;
    WebSoundOutput* sound_ = nullptr;
    Dialog dialog_ = Dialog::None;
    std::vector<std::pair<int, std::string>> fields_;
};

}  // namespace quenby
