#pragma once

#include <string>

#include "platform/registry.h"

namespace quenby {

class Translator;

// What the player is told when the settings could not be saved, in the
// loaded language (Windows-1252): the line of the window and of standard
// error while the writes are kept, and the one at exit when they are lost.
std::string settingsUnsavedText(const RegistryWrite& trouble, const Translator& translator);
std::string settingsLostText(const RegistryWrite& trouble, const Translator& translator);

}  // namespace quenby
