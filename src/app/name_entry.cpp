/*
 * Edits one short name in memory, key by key, between open() and close(). press() either changes
 * the text or returns an outcome, and leaves the prompt open: the caller takes name() for that
 * outcome and closes it.
 */
#include "app/name_entry.h"

#include <utility>

#include "ui/translator.h"

namespace quenby {

namespace {
constexpr int kBackspace = 0x08;
constexpr int kReturn = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
}  // namespace

void NameEntry::open(std::string previous) {
    open_ = true;
    if (previous.size() > kMaxLength) previous.resize(kMaxLength);
    previous_ = std::move(previous);
    typed_ = previous_;
}

NameEntry::Outcome NameEntry::press(int key) {
    if (!open_) return Outcome::None;
    if (key == kReturn) return Outcome::Keep;
    if (key == kEscape) return Outcome::KeepPrevious;
    if (key == kBackspace) {
        if (!typed_.empty()) typed_.pop_back();
        return Outcome::None;
    }
    bool letter = key >= 'A' && key <= 'Z';
    bool digit = key >= '0' && key <= '9';
    // Backspace is handled above, so a full name of 16 can still be shortened.
    if (!(letter || digit || key == kSpace) || typed_.size() >= kMaxLength) return Outcome::None;
    // No space to begin with, nor two in a row.
    if (key == kSpace && (typed_.empty() || typed_.back() == ' ')) return Outcome::None;
    // A letter's key code is its ASCII capital: A, N, N, space, B gives "Ann B".
    bool capital = typed_.empty() || typed_.back() == ' ';
    typed_ += letter && !capital ? char(key - 'A' + 'a') : char(key);
    return Outcome::None;
}

std::vector<std::string> NameEntry::lines(const Translator& texts) const {
    // The typed name must stay at index 3, kNameLine.
    return {texts.translate("[name_head]"), "", texts.translate("[name_ask]"), typed_ + "_", "",
            texts.translate("[name_hint]")};
}

}  // namespace quenby
