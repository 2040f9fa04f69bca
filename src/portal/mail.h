#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quenby::portal {

// An address the portal mails to or names in a mail: local@domain, at most
// 254 bytes, the local part of printable ASCII without space, quotes,
// angle brackets, parentheses, brackets, comma, semicolon, colon or
// backslash, and a domain of dot-separated labels of letters, digits and
// "-". Anything else (a line break above all) is refused, so no address can
// add a header or a recipient.
bool isMailAddress(std::string_view address);

// One mail of the portal: always from the portal's own address, with the
// portal's text.
struct MailMessage {
    std::string from;
    std::string fromName;
    std::string to;
    std::string subject;
    // Lines end with "\n"; they are sent with "\r\n".
    std::string body;
};

// The message as it goes over SMTP: headers (the subject as an RFC 2047
// encoded word when it is not plain ASCII), an empty line and the body as
// UTF-8 text with CRLF line ends. messageId is the part before "@".
std::string formatMail(const MailMessage& message, std::int64_t unixSeconds,
                       std::string_view messageId);

// Sends mail; false with a reason in error when the relay did not take it.
class Mailer {
public:
    virtual ~Mailer() = default;
    virtual bool send(const MailMessage& message, std::string& error) = 0;
};

struct SmtpSettings {
    // "smtp://host:port" or "smtps://host:port".
    std::string url = "smtp://127.0.0.1:25";
    // Empty for a relay that needs no login.
    std::string user;
    std::string password;
    // Refuse to send over a plain connection (STARTTLS required).
    bool requireTls = false;
    std::uint32_t timeoutMs = 20000;
};

// The relay of the settings through libcurl's SMTP; one connection a mail.
class SmtpMailer : public Mailer {
public:
    explicit SmtpMailer(SmtpSettings settings);
    bool send(const MailMessage& message, std::string& error) override;

private:
    SmtpSettings settings_;
};

// Writes each mail as a file NAME.eml (mode 0600) into a folder instead of
// sending it: for a portal on one machine without a relay, where the
// player opens the mailed links from those files.
class FolderMailer : public Mailer {
public:
    explicit FolderMailer(std::string folder);
    bool send(const MailMessage& message, std::string& error) override;

private:
    std::string folder_;
};

// The mailer a relay setting names: "smtp://..." or "smtps://..." a relay,
// "file:FOLDER" a folder; anything else (nothing set) one that refuses
// every mail with the reason.
std::unique_ptr<Mailer> makeMailer(const std::string& relay);

}  // namespace quenby::portal
