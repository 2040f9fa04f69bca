#include "app/app_state.h"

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

}  // namespace quenby
