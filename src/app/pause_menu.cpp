/*
 * Runs a menu of two pages, the choices and a Yes/No question, as a small state machine. press()
 * moves marked_ or hands over to choose(), and the outcome returned tells the caller what to do,
 * since nothing is carried out here. marked_ is an index into the page question_ selects, so
 * open() and ask() set the two together.
 */
#include "app/pause_menu.h"

#include "platform/key_state.h"
#include "ui/translator.h"

namespace quenby {

namespace {

constexpr int kEscape = 0x1B;
// In the order of Choice, because choose() casts the marked index to it; kChoices must match the
// number of entries.
const char* const kChoiceKeys[] = {"[pause_resume]", "[pause_newgame]", "[pause_settings]",
                                   "[pause_quit]"};
constexpr int kChoices = 4;
// Yes, No.
constexpr int kAnswers = 2;

}  // namespace

void PauseMenu::open() {
    open_ = true;
    question_ = Question::None;
    marked_ = 0;
}

void PauseMenu::ask(Question question) {
    // Worked out before open_ and question_ change. A question asked over another one counts as
    // asked on its own, so its No resumes.
    askedFromMenu_ = open_ && question_ == Question::None;
    open_ = true;
    question_ = question;
    marked_ = 1;  // No: a key pressed by chance changes nothing
}

void PauseMenu::close() {
    open_ = false;
    question_ = Question::None;
}

int PauseMenu::choiceCount() const {
    return question_ == Question::None ? kChoices : kAnswers;
}

PauseMenu::Outcome PauseMenu::press(int key, bool duringGame) {
    if (!open_) return Outcome::None;
    switch (key) {
        case vk::kUp:
            // Adding the count first keeps the remainder from going negative: from 0 of 4, (0 + 4
            // - 1) % 4 is 3, the last choice.
            marked_ = (marked_ + choiceCount() - 1) % choiceCount();
            return Outcome::None;
        case vk::kDown:
            marked_ = (marked_ + 1) % choiceCount();
            return Outcome::None;
        case vk::kReturn:
        case vk::kSpace:
            return choose(duringGame);
        case kEscape:
            if (question_ != Question::None && askedFromMenu_) {
                // The index of the choice that asked, New game 1 or Quit 3. open() marks 0, so
                // this is put back after it.
                int back = question_ == Question::NewGame ? 1 : 3;
                open();
                marked_ = back;
                return Outcome::None;
            }
            close();
            return Outcome::Resume;
        default:
            return Outcome::None;
    }
}

PauseMenu::Outcome PauseMenu::choose(bool duringGame) {
    if (question_ != Question::None) {
        // Saved first, because close() resets question_.
        Question asked = question_;
        // No takes Escape's path, so askedFromMenu_ decides between going back to the menu and
        // resuming.
        if (marked_ == 1) return press(kEscape, duringGame);  // No
        close();
        return asked == Question::NewGame ? Outcome::NewGame : Outcome::Quit;
    }
    switch (Choice(marked_)) {
        case Choice::Resume:
            close();
            return Outcome::Resume;
        case Choice::NewGame:
            if (duringGame) {
                ask(Question::NewGame);
                return Outcome::None;
            }
            close();
            return Outcome::NewGame;
        case Choice::Settings:
            // The menu stays open, with Settings still marked.
            return Outcome::OpenSettings;
        case Choice::Quit:
            if (duringGame) {
                ask(Question::Quit);
                return Outcome::None;
            }
            close();
            return Outcome::Quit;
    }
    return Outcome::None;
}

std::vector<std::string> PauseMenu::lines(const Translator& texts) const {
    std::vector<std::string> shown;
    if (question_ == Question::None) {
        shown.push_back(texts.translate("[txt_paused]"));
        for (const char* key : kChoiceKeys) shown.push_back(texts.translate(key));
    } else {
        shown.push_back(texts.translate(question_ == Question::NewGame ? "[confirm_newgame]"
                                                                       : "[confirm_quit]"));
        shown.push_back(texts.translate("[yes]"));
        shown.push_back(texts.translate("[no]"));
    }
    shown.push_back("");
    shown.push_back(texts.translate("[pause_hint]"));
    return shown;
}

int PauseMenu::markedLine() const {
    return open_ ? marked_ + 1 : -1;
}

}  // namespace quenby
