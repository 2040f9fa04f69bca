/*
 * Converts between Windows-1252 bytes and QString one character at a time. Encoding and checking
 * share encodedChar, so the validator accepts exactly the texts that toWindows1252 writes without
 * a substitute.
 */
#include "ui/qt/qt_text.h"

#include "ui/windows1252.h"

#include <optional>

namespace quenby {

QString fromWindows1252(std::string_view text) {
    QString out;
    out.reserve(qsizetype(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Drops the carriage return and lets the next pass add the line feed: "a\r\nb" becomes
        // "a\nb", while a lone '\r' stays.
        if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += QChar(char16_t(windows1252ToCodePoint(byte)));
    }
    return out;
}

namespace {

std::optional<std::string> encodedChar(QChar c) {
    // Half of a pair (a character beyond the 16-bit range) has no code.
    if (c.isSurrogate()) return std::nullopt;
    return utf8ToWindows1252(QString(c).toStdString());
}

}  // namespace

std::string toWindows1252(const QString& text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        auto encoded = encodedChar(c);
        out += encoded ? *encoded : std::string("?");
    }
    return out;
}

bool fitsWindows1252(const QString& text) {
    for (QChar c : text) {
        if (!encodedChar(c)) return false;
    }
    return true;
}

QValidator::State Windows1252Validator::validate(QString& input, int&) const {
    return fitsWindows1252(input) ? Acceptable : Invalid;
}

}  // namespace quenby
