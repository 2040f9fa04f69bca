#pragma once

#include <string_view>

namespace quenby {

// Shows a message box (text, caption) before the program ends; the
// desktop program installs one, the default writes to standard error.
using FatalMessageHandler = void (*)(std::string_view text, std::string_view caption);
void setFatalMessageHandler(FatalMessageHandler handler);

// Shows the message and ends the program with exit code 0, as the fatal
// "Error Duplicating SoundBuffer" box does.
[[noreturn]] void endWithFatalMessage(std::string_view text, std::string_view caption);

}  // namespace quenby
