#pragma once

#include <string>
#include <string_view>

#include "portal/mail.h"
#include "portal/pages_texts.h"

namespace quenby::portal {

// The portal's own address and the name shown with it.
struct MailSender {
    std::string address;
    std::string name = "Quenby Cruise";
};

// The mails of the portal in the language of the page that asked for them.
MailMessage confirmMail(Language language, const MailSender& sender, std::string_view to,
                        std::string_view link);
MailMessage resetMail(Language language, const MailSender& sender, std::string_view to,
                      std::string_view link);
// The game's download address to a friend; the player's address is named
// in the text, never used as the mail's sender.
MailMessage gameMail(Language language, const MailSender& sender, std::string_view to,
                     std::string_view player, std::string_view downloadUrl);

}  // namespace quenby::portal
