#pragma once

#include <string>
#include <vector>

namespace quenby {

class Translator;

// The menu in the picture that Escape opens: Resume, New game, Settings,
// Quit, with a line that says how to go on. New game and Quit during a game
// ask first, on a page of their own (Yes, No). Driven by the keys the
// player presses; the program does what it chooses.
class PauseMenu {
public:
    enum class Choice { Resume, NewGame, Settings, Quit };
    enum class Question { None, NewGame, Quit };
    // What a key press asks of the program.
    enum class Outcome { None, Resume, NewGame, OpenSettings, Quit };

    void open();
    // Opens the menu on the question alone (F1 or the window's close during
    // a game).
    void ask(Question question);
    void close();
    bool isOpen() const { return open_; }
    Question question() const { return question_; }
    int marked() const { return marked_; }

    // A key press while the menu is open (virtual-key codes): Up and Down
    // move, Return or Space choose, Escape backs out of a question or
    // resumes. duringGame says whether New game and Quit must ask.
    Outcome press(int key, bool duringGame);

    // The lines to draw, the title first; the marked line's index in it.
    std::vector<std::string> lines(const Translator& texts) const;
    int markedLine() const;

private:
    Outcome choose(bool duringGame);
    int choiceCount() const;

    bool open_ = false;
    Question question_ = Question::None;
    // Whether the question was asked from the menu (No goes back to it) or
    // on its own (No resumes).
    bool askedFromMenu_ = false;
    int marked_ = 0;
};

}  // namespace quenby
