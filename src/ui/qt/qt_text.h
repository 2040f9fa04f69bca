#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quenby {

// The program's Windows-1252 texts as the toolkit's strings and back;
// characters the code page lacks become '?'. Carriage-return line-feed
// pairs become plain line feeds for display.
QString fromWindows1252(std::string_view text);
std::string toWindows1252(const QString& text);

}  // namespace quenby
