#include "ui/qt/qt_text.h"

#include "ui/windows1252.h"

namespace quenby {

QString fromWindows1252(std::string_view text) {
    QString out;
    out.reserve(qsizetype(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += QChar(char16_t(windows1252ToCodePoint(byte)));
    }
    return out;
}

std::string toWindows1252(const QString& text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        auto encoded = utf8ToWindows1252(QString(c).toStdString());
        out += encoded ? *encoded : std::string("?");
    }
    return out;
}

}  // namespace quenby
