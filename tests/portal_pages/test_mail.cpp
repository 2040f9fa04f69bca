/*
 * Follows a mail from address check to delivery. The text builders such as confirmMail fill a
 * MailMessage, formatMail turns it into header and body lines, and a mailer sends it to an SMTP
 * relay or writes it into a folder. Delivery is checked against a local SMTP sink or a temporary
 * folder, so no outside relay is needed. Failures are expected as a false return with a reason in
 * the error string.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "portal/mail.h"
#include "portal/mail_texts.h"
#include "support/local_http_server.h"
#include "support/smtp_sink.h"
#include "support/temp_folder.h"

namespace quenby::portal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct AddressCase {
    const char* name;
    std::string address;
    bool valid;
};

class MailAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(MailAddress, AcceptsOnlyAddressesThatCannotReachIntoTheMail) {
    EXPECT_EQ(isMailAddress(GetParam().address), GetParam().valid);
}

// An address ends up between angle brackets in a header, so a line break would start a new header
// and a ">" would close the bracket early. The long case has 250 letters plus the 12 characters of
// "@example.org", 262 in all, and breaks no rule about which characters are allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailAddress,
    ::testing::Values(AddressCase{"plain", "tarvo@example.org", true},
                      AddressCase{"plus_and_dots", "t.k+quenby@mail.example.se", true},
                      AddressCase{"no_at", "tarvo.example.org", false},
                      AddressCase{"no_domain_dot", "tarvo@localhost", false},
                      AddressCase{"header_injection", "a@example.org\r\nBcc: x@example.org", false},
                      AddressCase{"second_recipient", "a@example.org>, <b@example.org", false},
                      AddressCase{"space", "a b@example.org", false},
                      AddressCase{"two_ats", "a@b@example.org", false},
                      AddressCase{"leading_dot", ".a@example.org", false},
                      AddressCase{"double_dot", "a..b@example.org", false},
                      AddressCase{"label_hyphen", "a@-example.org", false},
                      AddressCase{"non_ascii", "\xC3\xA5@example.org", false},
                      AddressCase{"empty", "", false},
                      AddressCase{"too_long", std::string(250, 'a') + "@example.org", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The sender address and display name shared by the text builder tests; the domain of the address
// comes back in the expected Message-ID.
MailSender portal() {
    return {"noreply@portal.example", "Quenby Cruise"};
}

TEST(MailFormat, WritesHeadersAnEncodedSubjectAndCrlfLines) {
    MailMessage mail = confirmMail(Language::Swedish, portal(), "tarvo@example.org",
                                   "http://portal.example/account/confirm?token=ab");
    // Time and id are passed in rather than taken from the clock or a generator, which lets the
    // Date and Message-ID lines be compared exactly.
    std::string text = formatMail(mail, 1798943460, "0123abcd");
    EXPECT_THAT(text, HasSubstr("Date: Sun, 03 Jan 2027 02:31:00 +0000\r\n"));
    EXPECT_THAT(text, HasSubstr("From: Quenby Cruise <noreply@portal.example>\r\n"));
    EXPECT_THAT(text, HasSubstr("To: <tarvo@example.org>\r\n"));
    // Header lines are ASCII, so a subject with Swedish letters has to travel as a Base64 encoded
    // word marked UTF-8.
    EXPECT_THAT(
        text, HasSubstr("Subject: =?UTF-8?B?QmVrcsOkZnRhIGRpdHQga29udG8gZsO2ciBRdWVuYnkgQ3J1aXNl?="
                        "\r\n"));
    EXPECT_THAT(text, HasSubstr("Message-ID: <0123abcd@portal.example>\r\n"));
    EXPECT_THAT(text, HasSubstr("Content-Type: text/plain; charset=UTF-8\r\n"));
    // The first empty line ends the headers, and the one after the greeting belongs to the body.
    EXPECT_THAT(text, HasSubstr("\r\n\r\nHej!\r\n\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nhttp://portal.example/account/confirm?token=ab\r\n"));
    // With CRLF line ends an empty line reads "\r\n\r\n", so two adjacent "\n" would mean that a
    // body line was left unconverted.
    EXPECT_THAT(text, Not(HasSubstr("\n\n")));
}

// Covers the plain paths: an empty sender name leaves just the bracketed address, an ASCII subject
// is not encoded, and a body without a final line break still ends in CRLF.
TEST(MailFormat, KeepsAnAsciiSubjectAsItIs) {
    MailMessage mail{"a@portal.example", "", "b@example.org", "Plain subject", "x"};
    std::string text = formatMail(mail, 0, "1");
    EXPECT_THAT(text, HasSubstr("From: <a@portal.example>\r\n"));
    EXPECT_THAT(text, HasSubstr("Subject: Plain subject\r\n"));
    EXPECT_TRUE(text.ends_with("\r\n\r\nx\r\n"));
}

// The player is named in the body while From stays the portal's own address. The Swedish reset
// text must also tell the reader that the link is valid for one hour.
TEST(MailTexts, NameThePlayerInTheGameMailButSendFromThePortal) {
    MailMessage mail = gameMail(Language::English, portal(), "friend@example.org",
                                "player@example.org", "https://portal.example/quenby.deb");
    EXPECT_EQ(mail.from, "noreply@portal.example");
    EXPECT_EQ(mail.to, "friend@example.org");
    EXPECT_THAT(mail.body, HasSubstr("Download it here:\n\nhttps://portal.example/quenby.deb\n"));
    EXPECT_THAT(mail.body, HasSubstr("The tip comes from player@example.org."));
    EXPECT_THAT(resetMail(Language::Swedish, portal(), "a@example.org", "L").body,
                HasSubstr("gäller i en timme"));
}

TEST(SmtpMailer, DeliversToTheRelay) {
    testing::SmtpSink sink;
    ASSERT_TRUE(sink.listening());
    SmtpMailer mailer({sink.url(), "", "", false, 5000});
    MailMessage mail = resetMail(Language::English, portal(), "tarvo@example.org",
                                 "http://portal.example/account/reset?token=cd");
    // A line holding a single dot ends the data in SMTP, so a sender doubles a leading dot and the
    // receiver takes one away. Starting the body with a dot shows that the line arrives with
    // exactly one.
    mail.body = ".leading dot line\n" + mail.body;
    std::string error;
    ASSERT_TRUE(mailer.send(mail, error)) << error;
    // The sink receives on its own, so wait for the mail before reading the list; at(0) would
    // throw on an empty one.
    ASSERT_TRUE(sink.waitForMails(1, std::chrono::seconds(5)));
    testing::ReceivedMail got = sink.mails().at(0);
    EXPECT_EQ(got.from, "noreply@portal.example");
    EXPECT_EQ(got.recipients, std::vector<std::string>{"tarvo@example.org"});
    EXPECT_EQ(got.header("Subject").value_or(""), "New password for Quenby Cruise");
    // The sink hands the body back with plain "\n" line ends, unlike the CRLF text that formatMail
    // produces.
    EXPECT_THAT(got.body(), HasSubstr("\nhttp://portal.example/account/reset?token=cd\n"));
    EXPECT_TRUE(got.body().starts_with(".leading dot line\n"));
}

// Two failures with different causes: a relay that answers but turns the recipient down, and a
// port where nothing listens.
TEST(SmtpMailer, ReportsARefusedRecipientAndAMissingRelay) {
    testing::SmtpSink sink;
    sink.refuseRecipients(true);
    std::string error;
    MailMessage mail{"a@portal.example", "", "b@example.org", "s", "x"};
    EXPECT_FALSE(SmtpMailer({sink.url(), "", "", false, 5000}).send(mail, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(sink.mails().empty());
    std::string down = "smtp://127.0.0.1:" + std::to_string(testing::unusedPort());
    // Without clearing, the text left by the first failure would satisfy the second check.
    error.clear();
    EXPECT_FALSE(SmtpMailer({down, "", "", false, 5000}).send(mail, error));
    EXPECT_FALSE(error.empty());
}

TEST(SmtpMailer, RefusesAMessageWithABadAddressBeforeConnecting) {
    testing::SmtpSink sink;
    std::string error;
    // The line break would end the SMTP command and make the rest a second recipient. The exact
    // error text shows that the address check stopped it and not the relay.
    MailMessage mail{"a@portal.example", "", "b@example.org\r\nRCPT TO:<c@example.org>", "s", "x"};
    EXPECT_FALSE(SmtpMailer({sink.url(), "", "", false, 5000}).send(mail, error));
    EXPECT_EQ(error, "not a mail address");
    EXPECT_TRUE(sink.mails().empty());
}

// makeMailer returns a mailer for an empty or unsuitable setting too, so a wrong setting shows up
// as a failed send with its own message and not as a null pointer.
TEST(MakeMailer, SendsThroughTheRelayTheSettingNames) {
    testing::SmtpSink sink;
    std::string error;
    MailMessage mail{"a@portal.example", "", "b@example.org", "s", "x"};
    EXPECT_TRUE(makeMailer(sink.url())->send(mail, error)) << error;
    EXPECT_EQ(sink.mails().size(), 1u);
    EXPECT_FALSE(makeMailer("")->send(mail, error));
    EXPECT_EQ(error, "no mail relay is set (--smtp-relay)");
    EXPECT_FALSE(makeMailer("http://relay.example")->send(mail, error));
    EXPECT_EQ(error, "not a mail relay: http://relay.example");
}

TEST(FolderMailer, WritesEachMailAsAPrivateFile) {
    test::TempFolder folder;
    auto mailer = makeMailer("file:" + folder.path().string());
    std::string error;
    MailMessage mail = confirmMail(Language::English, portal(), "tarvo@example.org",
                                   "http://127.0.0.1:8080/account/confirm?token=ef");
    ASSERT_TRUE(mailer->send(mail, error)) << error;
    // Sending the same mail twice must leave two files, so a file name cannot be built from the
    // content alone.
    ASSERT_TRUE(mailer->send(mail, error)) << error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 2u);
    // Directory order is unspecified, so files[0] may be either mail; the checks hold for both
    // because the message is the same.
    EXPECT_EQ(files[0].extension(), ".eml");
    // Owner read and write and nothing more: the file holds a working account link that other
    // users of the machine must not read.
    EXPECT_EQ(std::filesystem::status(files[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(files[0]);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("To: <tarvo@example.org>\r\n"));
    EXPECT_THAT(text.str(), HasSubstr("\r\nhttp://127.0.0.1:8080/account/confirm?token=ef\r\n"));
}

// The mailer does not create a missing folder; it fails and names the path.
TEST(FolderMailer, SaysSoWhenTheFolderIsMissing) {
    std::string error;
    MailMessage mail{"a@portal.example", "", "b@example.org", "s", "x"};
    EXPECT_FALSE(FolderMailer("/nonexistent/quenby-mail").send(mail, error));
    EXPECT_EQ(error, "cannot write into /nonexistent/quenby-mail");
}

}  // namespace
}  // namespace quenby::portal
