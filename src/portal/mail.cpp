/*
 * Checks mail addresses, lays a message out as mail text and hands it to one of three mailers.
 * makeMailer picks the mailer from the prefix of the relay setting. The SMTP and folder mailers
 * refuse bad addresses first, since formatMail copies them into the headers unchanged, and then
 * build the text with the current time and a random id. One streams that text through libcurl, the
 * other writes it to a file. Failures come back as false with a reason in error.
 */
#include "portal/mail.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <memory>

namespace quenby::portal {

namespace {

// Cuts one label off the front per turn, so an empty label from a leading, doubled or trailing dot
// fails.
bool validDomain(std::string_view domain) {
    if (domain.empty() || domain.size() > 253) return false;
    std::size_t labels = 0;
    while (true) {
        std::size_t dot = domain.find('.');
        std::string_view label = domain.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-';
            if (!ok) return false;
        }
        ++labels;
        if (dot == std::string_view::npos) break;
        domain.remove_prefix(dot + 1);
    }
    // A single name such as "localhost" counts one label and is refused; "mail.example" counts two
    // and passes.
    return labels >= 2;
}

bool validLocalPart(std::string_view local) {
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.') {
        return false;
    }
    for (char c : local) {
        auto byte = static_cast<unsigned char>(c);
        // This range check comes first, so a NUL never reaches strchr, which would match it
        // against the end of its list.
        if (byte <= 0x20 || byte >= 0x7F) return false;
        if (std::strchr("\"<>()[],;:\\@", c) != nullptr) return false;
    }
    return local.find("..") == std::string_view::npos;
}

bool plainAscii(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

// A header's text: as it is when plain ASCII, else one encoded word.
std::string headerText(std::string_view text) {
    // Line breaks are dropped before anything else, so a name or subject cannot end its header and
    // begin another.
    std::string clean;
    for (char c : text) {
        if (c != '\r' && c != '\n') clean += c;
    }
    if (plainAscii(clean)) return clean;
    // The macro's length includes the closing NUL: 3 bytes of text need 4 characters and the NUL,
    // so 5. The resize below cuts the string back to 4.
    std::string encoded(sodium_base64_ENCODED_LEN(clean.size(), sodium_base64_VARIANT_ORIGINAL),
                        '\0');
    sodium_bin2base64(encoded.data(), encoded.size(),
                      reinterpret_cast<const unsigned char*>(clean.data()), clean.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(std::strlen(encoded.c_str()));
    return "=?UTF-8?B?" + encoded + "?=";
}

// Time 0 gives "Thu, 01 Jan 1970 00:00:00 +0000". The English names are spelled out here because
// strftime would take them from the locale.
std::string mailDate(std::int64_t unixSeconds) {
    std::time_t time = std::time_t(unixSeconds);
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[parts.tm_wday],
                  parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

// What is still to be sent; a view, so the text it points into must outlive the transfer.
struct Upload {
    std::string_view rest;
};

// libcurl calls this until it returns 0, which ends the mail. With 1000 bytes of text and room for
// 400, the calls return 400, 400, 200 and 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    std::size_t n = std::min(size * count, upload.rest.size());
    std::memcpy(buffer, upload.rest.data(), n);
    upload.rest.remove_prefix(n);
    return n;
}

// A random message id of 24 hex digits.
std::string randomId() {
    unsigned char random[12];
    randombytes_buf(random, sizeof random);
    char id[2 * sizeof random + 1];
    sodium_bin2hex(id, sizeof id, random, sizeof random);
    return id;
}

// Stands in when no relay can be used, so makeMailer's callers get a mailer rather than null and
// learn the reason at the first send.
class RefusingMailer : public Mailer {
public:
    explicit RefusingMailer(std::string reason) : reason_(std::move(reason)) {}
    bool send(const MailMessage&, std::string& error) override {
        error = reason_;
        return false;
    }

private:
    std::string reason_;
};

}  // namespace

bool isMailAddress(std::string_view address) {
    if (address.size() > 254) return false;
    std::size_t at = address.rfind('@');
    if (at == std::string_view::npos) return false;
    return validLocalPart(address.substr(0, at)) && validDomain(address.substr(at + 1));
}

std::string formatMail(const MailMessage& message, std::int64_t unixSeconds,
                       std::string_view messageId) {
    // Without an "@", rfind gives npos, and adding 1 wraps to 0, so the whole sender would become
    // the domain.
    std::string domain = message.from.substr(message.from.rfind('@') + 1);
    std::string out;
    out += "Date: " + mailDate(unixSeconds) + "\r\n";
    out += "From: ";
    if (!message.fromName.empty()) out += headerText(message.fromName) + " ";
    out += "<" + message.from + ">\r\n";
    out += "To: <" + message.to + ">\r\n";
    out += "Subject: " + headerText(message.subject) + "\r\n";
    out += "Message-ID: <" + std::string(messageId) + "@" + domain + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    out += "Auto-Submitted: auto-generated\r\n";
    out += "\r\n";
    // Carriage returns are skipped and each newline writes the pair, so "a\nb" and "a\r\nb" both
    // become "a\r\nb" and no line end is doubled.
    for (char c : message.body) {
        if (c == '\r') continue;
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    // An empty body adds nothing here, because the text already ends with the blank line after the
    // headers.
    if (!out.ends_with("\r\n")) out += "\r\n";
    return out;
}

SmtpMailer::SmtpMailer(SmtpSettings settings) : settings_(std::move(settings)) {}

bool SmtpMailer::send(const MailMessage& message, std::string& error) {
    if (!isMailAddress(message.from) || !isMailAddress(message.to)) {
        error = "not a mail address";
        return false;
    }
    std::string text = formatMail(message, std::int64_t(std::time(nullptr)), randomId());

    // The handle and the recipient list are freed on each return path by their owners.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        error = "cannot start libcurl";
        return false;
    }
    std::string from = "<" + message.from + ">";
    std::string to = "<" + message.to + ">";
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
        curl_slist_append(nullptr, to.c_str()), curl_slist_free_all);
    if (!recipients) {
        error = "out of memory";
        return false;
    }
    // libcurl keeps pointers to upload, detail and the recipient list, so all three must live
    // until curl_easy_perform returns.
    Upload upload{text};
    char detail[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, settings_.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // With CURLUSESSL_ALL the transfer fails if TLS cannot be had; with CURLUSESSL_TRY it goes on
    // over the plain connection.
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     settings_.requireTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    if (!settings_.user.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, settings_.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(settings_.timeoutMs));
    // This bound covers the whole transfer, connecting included.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(settings_.timeoutMs));
    CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        // The buffer stays empty when libcurl has no detail to give; the general text for the code
        // is used then.
        error = detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(rc));
        return false;
    }
    return true;
}

FolderMailer::FolderMailer(std::string folder) : folder_(std::move(folder)) {}

bool FolderMailer::send(const MailMessage& message, std::string& error) {
    if (!isMailAddress(message.from) || !isMailAddress(message.to)) {
        error = "not a mail address";
        return false;
    }
    std::int64_t now = std::int64_t(std::time(nullptr));
    std::string id = randomId();
    std::string text = formatMail(message, now, id);
    // Written under a name no reader picks up, then renamed into place.
    std::string name = folder_ + "/" + std::to_string(now) + "-" + id;
    std::string partial = name + ".part";
    // O_EXCL makes the open fail rather than overwrite a file that already has this name.
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write into " + folder_;
        return false;
    }
    std::string_view rest = text;
    // write may take just part of the data, so the loop goes on with what is left.
    while (!rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(std::size_t(n));
    }
    // The data is flushed to disk before the rename, so the final name does not appear ahead of
    // its contents.
    bool written = rest.empty() && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even after a failed
    // write.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(partial.c_str(), (name + ".eml").c_str()) != 0) {
        ::unlink(partial.c_str());
        error = "cannot write into " + folder_;
        return false;
    }
    return true;
}

std::unique_ptr<Mailer> makeMailer(const std::string& relay) {
    if (relay.starts_with("smtp://") || relay.starts_with("smtps://")) {
        // Only the address is set; login, TLS rule and timeout keep the defaults of SmtpSettings.
        SmtpSettings settings;
        settings.url = relay;
        return std::make_unique<SmtpMailer>(std::move(settings));
    }
    // "file:" is 5 characters, so "file:/tmp/mails" gives "/tmp/mails", while a bare "file:" falls
    // through to the refusing mailer.
    if (relay.starts_with("file:") && relay.size() > 5) {
        return std::make_unique<FolderMailer>(relay.substr(5));
    }
    return std::make_unique<RefusingMailer>(relay.empty() ? "no mail relay is set (--smtp-relay)"
                                                          : "not a mail relay: " + relay);
}

}  // namespace quenby::portal
