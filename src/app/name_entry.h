#pragma once

#include <string>
#include <vector>

namespace quenby {

class Translator;

// The prompt in the picture for the name of a new entry in the high-score
// table, prefilled with the name last used. Letters, digits and spaces
// type (a letter at the start or after a space as a capital, the others
// small, as names are written), Backspace takes the last character back;
// Return keeps the name typed, Escape the name it began with. Driven by
// virtual-key codes; the program lets only fresh presses reach it.
class NameEntry {
public:
    // Characters a name may hold here (the table keeps more bytes).
    static constexpr std::size_t kMaxLength = 16;
    enum class Outcome { None, Keep, KeepPrevious };

    void open(std::string previous);
    void close() { open_ = false; }
    bool isOpen() const { return open_; }
    const std::string& typed() const { return typed_; }
    const std::string& previous() const { return previous_; }
    // The name the prompt ends with for an outcome.
    const std::string& name(Outcome outcome) const {
        return outcome == Outcome::KeepPrevious ? previous_ : typed_;
    }

    Outcome press(int key);

    // The lines to draw, the title first; the typed name's line index.
    std::vector<std::string> lines(const Translator& texts) const;
    static constexpr int kNameLine = 3;

private:
    bool open_ = false;
    std::string previous_;
    std::string typed_;
};

}  // namespace quenby
