#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/guarded_counter.h"
#include "game/replay_file.h"
#include "net/score_registration.h"
#include "net/web_links.h"

namespace quenby {

class GameLoop;
class Settings;
struct NetContext;
struct ScoreReport;

// The values of the main loop that the pass, the dialogs and the score
// registration share, owned by the program (Program::state()); main
// thread only.
struct ProgramState {
    bool infoBoxRequested = false;
    // Title and body of the information box; the box clears both.
    const std::string* infoHead = nullptr;
    const std::string* infoBody = nullptr;
    bool scorePromptRequested = false;
    bool registerRequested = false;
    // The best score of this run, and what was true when it was raised.
    GuardedCounter bestScore;
    bool bestScoreTamperFlag = false;
    std::uint32_t bestScorePlayTime = 0;
    // The recorded game that reached the best score, sent with its
    // registration.
    std::optional<Replay> bestScoreReplay;
    // Play time of earlier runs (the setting "time").
    std::uint32_t storedPlayTime = 0;
    // The game's score counter, read by the score check; null while there
    // is no game.
    GuardedCounter* gameScoreCounter = nullptr;
};

// The score check of the main loop: after a game over, once the play world
// is no longer frozen, a current score above the best score becomes the
// best score (with the tamper flag and the play time of that moment) and
// the score prompt is asked for. True when it was raised.
bool raiseBestScore(ProgramState& state, const GameLoop& game);

// Start-up: the machine identity, a cleared score record that holds the
// best score's two stored copies, and the last login as its user name.
void prepareScoreRecord(NetContext& net, ScoreReport& report, Settings& settings,
                        GuardedCounter& best);

// Command kStartGame: when a start is allowed, the game is asked to start,
// on a clock resynchronised so that no owed ticks run first.
void requestGameStart(GameLoop& game);

// The registration's view of this run when OK is pressed, with the user
// name and password the player gave.
RegistrationInput registrationInput(const ProgramState& state, std::string_view userName,
                                    std::string_view password);

// The information box's title and body of an information command.
struct InfoTexts {
    std::string_view headKey;
    std::string_view bodyKey;
};
std::optional<InfoTexts> infoTextsFor(int commandId);

// The redirect page a web page command opens.
std::optional<RedirectButton> redirectPageFor(int commandId);

// The command ids of the menu and the buttons.
namespace command {
constexpr int kNewGame = 40001;
constexpr int kGameRules = 40002;
constexpr int kAboutPortal = 40006;
constexpr int kRegister = 40007;
constexpr int kClientPage = 40009;
constexpr int kPortalPage = 40010;
constexpr int kQuit = 40024;
constexpr int kStartGame = 40028;
constexpr int kCompetitionInfo = 40030;
constexpr int kSendGame = 40031;
constexpr int kMusicOn = 40032;
constexpr int kMusicOff = 40033;
constexpr int kSoundOn = 40034;
constexpr int kSoundOff = 40035;
constexpr int kSponsorPage = 40039;
// The competition's high scores from the score server.
constexpr int kHighScores = 40050;
// The player's settings in the Inställningar menu: the language, and the
// music and effects volumes, one item per step of kVolumeSteps.
constexpr int kLanguageSwedish = 40101;
constexpr int kLanguageEnglish = 40102;
constexpr int kMusicVolumeFirst = 40110;
constexpr int kEffectsVolumeFirst = 40120;
// The player's settings.
constexpr int kFullScreen = 40161;
constexpr int kZoom1x = 40162;  // 40163, 40164, 40165: 2x, 3x, 4x
constexpr int kAutoPause = 40166;
// The disabled line of the Inställningar menu that says why the settings
// are not saved; hidden while they are.
constexpr int kSettingsUnsaved = 40167;
// P and Pause: the game pauses by hand, or goes on.
constexpr int kPauseByHand = 40168;
// M: all sound off and on.
constexpr int kMute = 40169;
// Escape: the pause menu in the picture opens, or answers as Escape.
constexpr int kPauseMenu = 40170;
// The high-score table of this machine in the picture.
constexpr int kLocalHighScores = 40171;
// Inställningar › Tangenter: the player's keys, in the picture.
constexpr int kKeys = 40172;
// Spel: the best and the last game of this machine played again.
constexpr int kWatchBest = 40173;
constexpr int kWatchLast = 40174;
// The page's Spel menu: the kept games as downloads, and a game from a file
// the player chooses.
constexpr int kSaveBestReplay = 40175;
constexpr int kSaveLastReplay = 40176;
constexpr int kOpenReplay = 40177;
}  // namespace command

// The column of buttons beside the picture, top to bottom; the heights add
// up to 298, so the column ends at y 300.
struct ButtonSpec {
    const char* captionKey;
    int commandId;
    int height;
};
inline constexpr ButtonSpec kButtonColumn[] = {
    {"[bgrp_gamerules]", command::kGameRules, 38},
    {"[bgrp_compoinfo]", command::kCompetitionInfo, 49},
    {"[bgrp_reg]", command::kRegister, 38},
    {"[bgrp_zentivowww]", command::kPortalPage, 38},
    {"[bgrp_clientwww]", command::kClientPage, 38},
    {"[bgrp_send]", command::kSendGame, 49},
    {"[bgrp_clientwww2]", command::kSponsorPage, 48},
};

}  // namespace quenby
