#include "app/app_state.h"

#include "app/settings.h"
#include "engine/game_loop.h"
#include "engine/world.h"
#include "net/net_context.h"
#include "net/score_report.h"

namespace quenby {

bool raiseBestScore(ProgramState& state, const GameLoop& game) {
    if (!game.gameOver || !state.gameScoreCounter) return false;
    World* world = game.currentWorld();
    if (world && world->frozen()) return false;
    if (state.gameScoreCounter->value() <= state.bestScore.value()) return false;
    state.bestScore.set(state.gameScoreCounter->get());
    state.bestScoreTamperFlag = tamperFlag;
    state.bestScorePlayTime = playTimeThisGame;
    state.scorePromptRequested = true;
    return true;
}

void requestGameStart(GameLoop& game) {
    // A refused start leaves the clock alone as well.
    if (!game.startAllowed) return;
    game.resyncClock();
    game.startRequested = true;
}

RegistrationInput registrationInput(const ProgramState& state, std::string_view userName,
                                    std::string_view password) {
    RegistrationInput input;
    input.userName = userName;
    input.password = password;
    // Reading the best score runs its consistency check, so it comes before
    // the tamper flag is taken.
    input.bestScorePoints = state.bestScore.value();
    input.bestScorePlayTime = state.bestScorePlayTime;
    input.totalPlayTime = playTimeTotal + state.storedPlayTime;
    input.bestScoreTamperFlag = state.bestScoreTamperFlag;
    input.tamperFlag = tamperFlag;
    // Only the game that ended with exactly that score can prove it.
    if (state.bestScoreReplay && state.bestScoreReplay->gameOver &&
        state.bestScoreReplay->finalScore == input.bestScorePoints) {
        input.replay = writeReplay(*state.bestScoreReplay);
    }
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
