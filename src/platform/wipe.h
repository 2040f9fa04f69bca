#pragma once

#include <string.h>

#include <string>

namespace quenby {

// Overwrites the text's bytes before it is emptied, so a secret (a password,
// an address that carries one) does not stay behind in freed memory.
inline void wipe(std::string& text) {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace quenby
