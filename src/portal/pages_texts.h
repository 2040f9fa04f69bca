#pragma once

#include <string>
#include <string_view>

namespace quenby::portal {

enum class Language { Swedish, English };

// "sv" or "en".
std::string_view languageCode(Language language);

// The page's language: the choice "sv" or "en" when one is given (the link
// on every page, kept in a cookie), else the first of Swedish and English
// by the weights of the Accept-Language header, else Swedish.
Language chooseLanguage(std::string_view acceptLanguage, std::string_view choice);

// The pattern with its one "{}" replaced by value (or the pattern as it is
// without one). Patterns are our texts; the value is escaped where it is
// shown, like any other.
std::string fill(std::string_view pattern, std::string_view value);

// Every text the portal's pages and mails show, in one language.
struct PageTexts {
    std::string_view htmlLang;
    std::string_view siteName;
    std::string_view otherLanguage;
    std::string_view navAllTime;
    std::string_view navPeriod;
    std::string_view navPersonal;

    std::string_view allTimeTitle;
    std::string_view periodTitle;  // {} the period's name
    std::string_view noPeriod;
    std::string_view rankColumn;
    std::string_view nameColumn;
    std::string_view scoreColumn;
    std::string_view dateColumn;
    std::string_view provedMark;
    std::string_view provedOnlyLink;
    std::string_view allScoresLink;
    std::string_view provedNote;
    std::string_view noScores;
    std::string_view maskedNote;

    std::string_view personalTitle;
    std::string_view signedInAs;  // {} the address
    std::string_view bestScore;
    std::string_view rankLine;  // {} the rank
    std::string_view unranked;
    std::string_view historyTitle;
    std::string_view statusColumn;
    std::string_view statusRanked;
    std::string_view statusReview;
    std::string_view statusRejected;
    std::string_view noHistory;
    std::string_view signOut;
    std::string_view signInTitle;
    std::string_view signInButton;
    std::string_view loginFailed;
    std::string_view forgotPassword;
    std::string_view createAccount;
    std::string_view unconfirmed;

    std::string_view emailLabel;
    std::string_view passwordLabel;
    std::string_view passwordAgainLabel;
    std::string_view passwordRule;  // {} the limits, for example "6-16"

    std::string_view versionTitle;
    std::string_view versionBody;  // {} the version code
    std::string_view downloadLink;

    std::string_view helpTitle;
    std::string_view helpIntro;
    std::string_view helpDebian;
    std::string_view helpFedora;
    std::string_view helpArch;
    std::string_view helpSuse;
    std::string_view helpAfter;

    std::string_view notFoundTitle;
    std::string_view notFoundBody;

    std::string_view formRefusedTitle;
    std::string_view formRefused;
    std::string_view formAgain;

    std::string_view accountTitle;
    std::string_view accountButton;
    std::string_view accountMailed;  // {} the address
    std::string_view badAddress;
    std::string_view passwordsDiffer;
    std::string_view passwordLength;  // {} the limits
    std::string_view confirmedTitle;
    std::string_view confirmedBody;
    std::string_view linkInvalid;

    std::string_view reminderTitle;
    std::string_view reminderIntro;
    std::string_view reminderButton;
    std::string_view reminderMailed;
    std::string_view resetTitle;
    std::string_view resetButton;
    std::string_view resetDone;

    std::string_view sendTitle;
    std::string_view sendQuestion;  // {} the recipient
    std::string_view sendFrom;      // {} the sender
    std::string_view sendButton;
    std::string_view sendDone;  // {} the recipient
    std::string_view sendLimited;
    std::string_view sendBadRequest;
    std::string_view sendFailed;

    std::string_view tryLater;

    // Mails: subject and body; {} in the body is the link (or for the
    // game, the download address), and the sender's address in the
    // send-game subject.
    std::string_view confirmSubject;
    std::string_view confirmBody;
    std::string_view resetSubject;
    std::string_view resetBody;
    std::string_view gameSubject;
    std::string_view gameBody;
    std::string_view gameSenderLine;  // {} the sender
    std::string_view mailFooter;
};

const PageTexts& pageTexts(Language language);

}  // namespace quenby::portal
