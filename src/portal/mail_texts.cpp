/*
 * Builds the portal's mails from the page texts of a language. Each public function picks the
 * texts, fills in its link or address and passes the result to portalMail, which adds the shared
 * footer and the sender. Nothing is sent here.
 */
#include "portal/mail_texts.h"

namespace quenby::portal {

namespace {

MailMessage portalMail(const PageTexts& t, const MailSender& sender, std::string_view to,
                       std::string_view subject, std::string body) {
    body += t.mailFooter;
    return {sender.address, sender.name, std::string(to), std::string(subject), std::move(body)};
}

}  // namespace

MailMessage confirmMail(Language language, const MailSender& sender, std::string_view to,
                        std::string_view link) {
    const PageTexts& t = pageTexts(language);
    return portalMail(t, sender, to, t.confirmSubject, fill(t.confirmBody, link));
}

MailMessage resetMail(Language language, const MailSender& sender, std::string_view to,
                      std::string_view link) {
    const PageTexts& t = pageTexts(language);
    return portalMail(t, sender, to, t.resetSubject, fill(t.resetBody, link));
}

// The two texts are filled separately and then joined, so the inserted download address is not
// itself searched when the player is filled in.
MailMessage gameMail(Language language, const MailSender& sender, std::string_view to,
                     std::string_view player, std::string_view downloadUrl) {
    const PageTexts& t = pageTexts(language);
    std::string body = fill(t.gameBody, downloadUrl) + "\n" + fill(t.gameSenderLine, player);
    return portalMail(t, sender, to, t.gameSubject, std::move(body));
}

}  // namespace quenby::portal
