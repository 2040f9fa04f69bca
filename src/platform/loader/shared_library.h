#pragma once

#include <initializer_list>

namespace quenby {

// One function of a shared library to bind by name: where its address
// goes, and the name it is exported under.
class LibrarySymbol {
public:
    template <typename Function>
    LibrarySymbol(Function& slot, const char* name)
        : slot_(&slot), name_(name), assign_([](void* slot, void* address) {
              *static_cast<Function*>(slot) = reinterpret_cast<Function>(address);
          }) {}

    const char* name() const { return name_; }
    void assign(void* address) const { assign_(slot_, address); }

private:
    void* slot_;
    const char* name_;
    void (*assign_)(void* slot, void* address);
};

// Opens the shared library file (a name the dynamic loader looks up, or a
// path) and binds every symbol. The library stays loaded for the rest of
// the run: what it set up may be in use on other threads until the exit.
// False when the file cannot be opened or a symbol is missing; the slots
// are then all null.
bool loadSharedLibrary(const char* file, std::initializer_list<LibrarySymbol> symbols);

}  // namespace quenby
