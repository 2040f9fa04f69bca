#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "portal/mail.h"
#include "portal/mail_texts.h"
#include "portal/pages.h"

namespace quenby::portal {

// Counters of the day, kept by storage so that every server process sees
// the same ones.
class DailyLimits {
public:
    virtual ~DailyLimits() = default;
    // Counts one use of key on day (days since 1970) and says whether it
    // stays within limit; a refused use is counted as well.
    virtual bool tryTake(std::string_view key, std::int64_t day, int limit) = 0;
};

// Mails a day per machine identity, per sender and per recipient.
struct SendGameLimits {
    int perMachine = 10;
    int perSender = 10;
    int perRecipient = 2;
};

struct SendGameSettings {
    MailSender sender;
    std::string downloadUrl;
    SendGameLimits limits;
};

// The machine identity's text form: 8-4-4-4-12 upper-case hex digits.
bool isComputerIdText(std::string_view text);

// The request as it may be mailed: a machine identity, game 38 and two
// mail addresses.
bool isValidSendGame(const SendGameFields& fields);

// Mails the friend the game's download address: the portal's text from the
// portal's address, within the day's limits. Only the recipient of the
// request gets a mail; the sender is named in the text.
SendGameOutcome sendGame(const SendGameFields& fields, Language language,
                         const SendGameSettings& settings, DailyLimits& limits, Mailer& mailer,
                         std::int64_t unixSeconds);

}  // namespace quenby::portal
