#pragma once

#include <string>
#include <string_view>

namespace quenby::portal {

// How a player stands on a public list: with the consent given by
// showable=1, the address's part before "@" (never the whole address, which
// would hand it to anyone who reads the list); without it, only the first
// character of that part followed by "***".
std::string displayName(std::string_view address, bool showable);

}  // namespace quenby::portal
