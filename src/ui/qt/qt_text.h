#pragma once

#include <QString>
#include <QValidator>
#include <string>
#include <string_view>

namespace quenby {

// The program's Windows-1252 texts as the toolkit's strings and back;
// characters the code page lacks become '?'. Carriage-return line-feed
// pairs become plain line feeds for display.
QString fromWindows1252(std::string_view text);
std::string toWindows1252(const QString& text);

// Whether every character of the text is one of Windows-1252.
bool fitsWindows1252(const QString& text);

// A line edit's validator that refuses characters outside Windows-1252, so
// what the program sends is exactly what the player typed: such a character
// is simply not taken, whether typed or pasted.
class Windows1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

}  // namespace quenby
