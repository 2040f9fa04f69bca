/*
 * Holds the values that the main loop, the game and the dialogs share, and the small decisions
 * made on them. A finished game's score goes from the game's counter into the best score, together
 * with the tamper flag and play time of that moment, and from there into the registration's input.
 * At start-up the best score's storage is moved into the score record. Two lookups turn command
 * ids into text keys or redirect pages, with nullopt for ids that belong to neither.
 */
#include "app/app_state.h"

#include "app/settings.h"
#include "engine/game_loop.h"
#include "engine/world.h"
#include "net/net_context.h"
#include "net/score_report.h"

namespace quenby {

bool musicEnabled = true;
bool soundEffectsEnabled = true;
bool infoBoxRequested = false;
const std::string* infoHead = nullptr;
const std::string* infoBody = nullptr;
bool scorePromptRequested = false;
bool registerRequested = false;
GuardedCounter bestScore;
bool bestScoreTamperFlag = false;
std::uint32_t bestScorePlayTime = 0;
std::uint32_t storedPlayTime = 0;
CommandTarget* mainWindowCommands = nullptr;
GuardedCounter* gameScoreCounter = nullptr;

bool raiseBestScore(const GameLoop& game) {
    if (!game.gameOver || !gameScoreCounter) return false;
    World* world = game.currentWorld();
    if (world && world->frozen()) return false;
    // An equal score does not count. Once a score has been raised, the same finished game
    // therefore fails this test on later passes and the prompt is not asked for again.
    if (gameScoreCounter->value() <= bestScore.value()) return false;
    bestScore.set(gameScoreCounter->get());
    // Taken after both counters were read, since reading a counter runs the check that can raise
    // the flag.
    bestScoreTamperFlag = tamperFlag;
    bestScorePlayTime = playTimeThisGame;
    scorePromptRequested = true;
    return true;
}

void requestGameStart(GameLoop& game) {
    // A refused start leaves the clock alone as well.
    if (!game.startAllowed) return;
    game.resyncClock();
    game.startRequested = true;
}

RegistrationInput registrationInput(std::string_view userName, std::string_view password) {
    RegistrationInput input;
    input.userName = userName;
    input.password = password;
    // Reading the best score runs its consistency check, so it comes before
    // the tamper flag is taken.
    input.bestScorePoints = bestScore.value();
    input.bestScorePlayTime = bestScorePlayTime;
    // Earlier runs plus this one: 12345 stored and 300 now give 12645. A game still in progress is
    // not in playTimeTotal.
    input.totalPlayTime = playTimeTotal + storedPlayTime;
    input.bestScoreTamperFlag = bestScoreTamperFlag;
    input.tamperFlag = tamperFlag;
    return input;
}

std::optional<InfoTexts> infoTextsFor(int commandId) {
    switch (commandId) {
        case command::kGameRules:
            return InfoTexts{"[txt_info_gamerules_head]", "[txt_info_gamerules_body]"};
        case command::kCompetitionInfo:
            return InfoTexts{"[txt_info_compoinfo_head]", "[txt_info_compoinfo_body]"};
        case command::kAboutPortal:
            return InfoTexts{"[txt_info_zentivo_head]", "[txt_info_zentivo_body]"};
        default:
            return std::nullopt;
    }
}

std::optional<RedirectButton> redirectPageFor(int commandId) {
    switch (commandId) {
        case command::kPortalPage:
            return RedirectButton::Zentivo;
        case command::kClientPage:
            return RedirectButton::Client;
        case command::kSponsorPage:
            return RedirectButton::Tarvo;
        default:
            return std::nullopt;
    }
}

void prepareScoreRecord(NetContext& net, ScoreReport& report, Settings& settings,
                        GuardedCounter& best) {
    // The identity is settled before the record is prepared.
    net.computerId.ensure(net.registry, net.guids);
    // Clearing the record must not clear a counter that already lives in
    // it (a second start-up in one process): its copies would then disagree
    // and every later read would raise tamperFlag.
    const std::int32_t plain = *best.plainLocation();
    const std::int32_t masked = *best.maskedLocation();
    report.prepare();
    report.bestScorePlain = plain;
    report.bestScoreMasked = masked;
    // From here on the counter lives inside the report, so the report has to outlast its use.
    best.relocate(&report.bestScorePlain, &report.bestScoreMasked);
    if (auto login = settings.readString("lastLogin")) {
        // Longer logins are cut to kMaxUserName characters; shorter ones pass whole.
        report.userName = std::string(login->substr(0, ScoreReport::kMaxUserName));
    }
}

}  // namespace quenby
