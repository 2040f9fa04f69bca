#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "net/net_context.h"
#include "net/score_report.h"
#include "net/web_links.h"
#include "ui/system.h"
#include "web/web_services.h"
#include "web/web_window.h"

namespace quenby {

class Settings;
class WebSoundOutput;
class ScoreBoardView;

// The page's front end of the program (Program). The page calls frame when
// the last one said the next tick is due, or at its next animation frame
// (the game's own frame clock decides which 40 ms ticks are due), and the
// page's controls call the rest. A dialog is HTML
// on top of the page; while one is open no frame runs, and when it closes
// the rest of the pass (the later dialogs, F1) goes on.
class WebApplication : private FrontEnd {
public:
    // The program's devices on the browser's clock, which is also asked
    // how long the game loop would have slept.
    WebApplication(const System& system, WebClock& clock);
    ~WebApplication() override;

    void start(std::uint32_t sampleRate);
    // One pass of the program; the milliseconds until the next pass has
    // work to do, 0 when the page should call again at its next
    // animation frame.
    std::uint32_t frame();

    // A raw key of the page (a virtual-key code) went down or up.
    void key(int code, bool down);
    // The page's dialog: a field's text as the player left it, and a press
    // of one of its buttons (which may wait for the network or a question).
    void setDialogField(int controlId, std::string_view utf8);
    void dialogButton(int controlId);
    // Every key's move is noted for the fresh-press rule; whether it
    // reaches an open dialog.
    bool keyMove(int key, FreshPressRule::Move move);
    // A game controller of the browser's standard layout: the buttons
    // pressed (bit i for button i) and the left stick's axes (-1 to 1), as
    // the page reads them at each animation frame; and one that went.
    void pad(int index, std::uint32_t pressed, double stickX, double stickY);
    void padGone(int index);
    // What the game reads of its controls: the steering (x + 1, y + 1 in
    // two bits each), fire held (16) and the pause (32).
    int controls() const;
    // The page lost the focus: every key is up.
    void releaseKeys();
    // The tab was hidden and is shown again: skip the time away.
    void resume();
    // Adds the play time not saved yet to "time".
    void saveTime();
    // A mouse button went down or up on the picture (0 left, 2 right).
    void mouseButton(int button, bool down);
    // The bytes of the kept best or last game for a download; empty, with
    // the player told, when none is kept.
    std::vector<std::uint8_t> keptReplay(bool best);
    // Plays the game in a file the player chose; the player is told when
    // it is no game.
    void watchReplay(const std::vector<std::uint8_t>& bytes);
    // The high-scores dialog's retry button, and its closing.
    void retryScoreBoard();
    void closeScoreBoard();

    WebWindow& window() { return window_; }
    Game* game() const { return program_ ? program_->game() : nullptr; }
    WebSoundOutput* sound() const { return sound_; }

private:
    // The canvas, the page's menu bar and buttons, the page's language.
    void present() override;
    int takeCommand() override { return window_.takeCommand(); }
    // The high scores ("Topplista"), which the page renders itself.
    bool frontEndCommand(int commandId) override;
    void showScoreBoard(bool opening);
    void postCommand(int commandId) override { window_.setPendingCommand(commandId); }
    void setMenuChecked(int commandId, bool checked) override;
    void languageShown(Language language) override;
    void quit() override;
    // The dialogs and the questions: HTML on top of the page.
    void openDialog(DialogModel& dialog) override;
    void closeDialog() override;
    void showControlText(int controlId, const std::string& text) override;
    bool ask(const Question& question) override;
    bool answerDialog() override;
    // The page's one thread goes on while a dialog's request runs.
    bool goesOnWhileWaiting() const override { return true; }

    System system_;
    WebClock& clock_;
    LocalStorageRegistry registry_;
    WebUrlOpener urls_;
    FetchHttpTransport transport_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<NetContext> net_;
    std::unique_ptr<WebLinks> links_;
    ScoreReport report_;
    WebWindow window_;
    std::unique_ptr<Program> program_;
    WebSoundOutput* sound_ = nullptr;
    // The high scores while their dialog is open: no pass runs meanwhile,
    // as behind the desktop's.
    std::unique_ptr<ScoreBoardView> scoreBoard_;
};

}  // namespace quenby
