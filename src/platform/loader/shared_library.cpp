/*
 * Resolves a list of library functions in one pass, storing addresses as it goes and undoing them
 * on failure.
 */
#include "platform/loader/shared_library.h"

#include <dlfcn.h>

namespace quenby {

bool loadSharedLibrary(const char* file, std::initializer_list<LibrarySymbol> symbols) {
    // RTLD_NOW makes unresolved references fail here, not at a later call.
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    bool complete = library != nullptr;
    for (const LibrarySymbol& symbol : symbols) {
        void* address = complete ? ::dlsym(library, symbol.name()) : nullptr;
        complete = complete && address != nullptr;
        symbol.assign(address);
    }
    if (complete) return true;
    // Slots bound before the failure would dangle once the library is unloaded.
    for (const LibrarySymbol& symbol : symbols) symbol.assign(nullptr);
    if (library) ::dlclose(library);
    return false;
}

}  // namespace quenby
