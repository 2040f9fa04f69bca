/*
 * Checks a request, charges it to three daily counters and then sends the mail. A malformed
 * request costs nothing, but a use stays counted even when another limit refuses or the mailer
 * fails.
 */
#include "portal/send_game.h"

#include <cctype>

namespace quenby::portal {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool isComputerIdText(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23: 32 digits + 4
        // hyphens = 36.
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        bool ok = hyphen ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

bool isValidSendGame(const SendGameFields& fields) {
    return isComputerIdText(fields.computerId) && fields.gameId == "38" &&
           isMailAddress(fields.sender) && isMailAddress(fields.recipient);
}

SendGameOutcome sendGame(const SendGameFields& fields, Language language,
                         const SendGameSettings& settings, DailyLimits& limits, Mailer& mailer,
                         std::int64_t unixSeconds) {
    if (!isValidSendGame(fields)) return SendGameOutcome::BadRequest;
    // Whole days in UTC: 1700000000 / 86400 gives day 19675.
    std::int64_t day = unixSeconds / kSecondsPerDay;
    // Every limit is counted, so one that refuses does not leave the
    // others unspent for the next try.
    bool recipientOk =
        limits.tryTake("send-to:" + lower(fields.recipient), day, settings.limits.perRecipient);
    // Addresses are lower-cased so that a change of case does not open a new counter; the computer
    // id needs none, as its check takes only upper-case hex.
    bool senderOk =
        limits.tryTake("send-from:" + lower(fields.sender), day, settings.limits.perSender);
    bool machineOk =
        limits.tryTake("send-machine:" + fields.computerId, day, settings.limits.perMachine);
    if (!recipientOk || !senderOk || !machineOk) return SendGameOutcome::Limited;
    MailMessage mail =
        gameMail(language, settings.sender, fields.recipient, fields.sender, settings.downloadUrl);
    std::string error;
    return mailer.send(mail, error) ? SendGameOutcome::Sent : SendGameOutcome::MailFailed;
}

}  // namespace quenby::portal
