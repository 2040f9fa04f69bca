/*
 * Checks how a ButtonBar stacks its buttons, makes and moves their windows and maps a window back
 * to a command, and how a Button treats its caption. RecordingParent takes the toolkit's place: it
 * gives each RecordedWindow to its caller and keeps a bare pointer, through which the tests read
 * text, style and positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/button_bar.h"

namespace quenby {
namespace {

struct Placed {
    int x, y, width, height;
    bool operator==(const Placed&) const = default;
};

// Records what the bar does with its windows.
class RecordedWindow : public ButtonWindow {
public:
    void setText(std::string_view value) override { text = value; }
    void setGeometry(int x, int y, int w, int h) override { places.push_back({x, y, w, h}); }

    std::string text;
    // The geometry given at creation comes first and each move is appended, so back() is the
    // current place.
    std::vector<Placed> places;
    ButtonStyle style;
};

class RecordingParent : public ButtonParent {
public:
    std::unique_ptr<ButtonWindow> createButton(const ButtonStyle& style, std::string_view caption,
                                               int x, int y, int w, int h) override {
        auto window = std::make_unique<RecordedWindow>();
        window->text = caption;
        window->style = style;
        window->places.push_back({x, y, w, h});
        // The caller owns the window; this pointer is good only as long as the caller keeps it.
        created.push_back(window.get());
        return window;
    }
    std::vector<RecordedWindow*> created;
};

// The layout must be set first, since addButton adds nothing without one. The heights add up to
// 298, so from y = 2 the last button ends at row 299.
ButtonBar& programBar(ButtonBar& bar) {
    bar.layoutVertical(422, 2, 130);
    const int heights[] = {38, 49, 38, 38, 38, 49, 48};
    const int commands[] = {40002, 40030, 40007, 40010, 40009, 40031, 40039};
    for (int i = 0; i < 7; ++i) bar.addButton("[key]", commands[i], heights[i]);
    return bar;
}

TEST(ButtonBarLayout, StacksTheSevenButtonsBesideThePicture) {
    ButtonBar bar;
    programBar(bar);
    EXPECT_EQ(bar.barWidth(), 132);
    // Each top is the one before plus that button's height, with no gap: 2 + 38 = 40, 40 + 49 =
    // 89. Bottoms are inclusive.
    const int top[] = {2, 40, 89, 127, 165, 203, 252};
    const int bottom[] = {39, 88, 126, 164, 202, 251, 299};
    // The buttons 48 or 49 pixels high are multi-line, those of 38 are not.
    const bool multi[] = {false, true, false, false, false, true, true};
    ASSERT_EQ(bar.buttons().size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const Button& b = *bar.buttons()[i];
        EXPECT_EQ(b.pixelX(), 422) << i;
        EXPECT_EQ(b.width(), 130) << i;
        EXPECT_EQ(b.pixelY(), top[i]) << i;
        EXPECT_EQ(b.pixelY() + b.height() - 1, bottom[i]) << i;
        EXPECT_EQ(b.multiLine(), multi[i]) << i;
    }
}

TEST(ButtonBarLayout, WithoutALayoutAddsNothing) {
    ButtonBar bar;
    EXPECT_EQ(bar.addButton("[bgrp_reg]", 40007, 38), nullptr);
    EXPECT_EQ(bar.count(), 0);
}

TEST(ButtonBarWindows, CommandsComeFromTheButtonsOwnWindows) {
    ButtonBar bar;
    programBar(bar);
    RecordingParent parent;
    bar.createWindows(parent);
    ASSERT_EQ(parent.created.size(), 7u);
    EXPECT_EQ(bar.commandForControl(parent.created[2]), 40007);
    RecordedWindow stranger;
    // A window the bar did not make, like a null one, gives 0, which stands for no command.
    EXPECT_EQ(bar.commandForControl(&stranger), 0);
    EXPECT_EQ(bar.commandForControl(nullptr), 0);
    EXPECT_FALSE(parent.created[0]->style.multiLine);
    EXPECT_TRUE(parent.created[1]->style.multiLine);
}

TEST(ButtonBarWindows, MoveAllShiftsEveryWindowFromItsBase) {
    ButtonBar bar;
    programBar(bar);
    RecordingParent parent;
    bar.createWindows(parent);
    bar.moveAll(44, 71);
    EXPECT_EQ(parent.created[0]->places.back(), (Placed{466, 73, 130, 38}));
    // Offsets count from the layout, not from the last place: (44, 71) gave 422 + 44 = 466 and 2 +
    // 71 = 73, and (0, 0) brings back 422, 2.
    bar.moveAll(0, 0);
    EXPECT_EQ(parent.created[0]->places.back(), (Placed{422, 2, 130, 38}));
    EXPECT_EQ(parent.created[6]->places.back(), (Placed{422, 252, 130, 48}));
}

TEST(ButtonCaptions, FiftyCharactersOrMoreShowTheOverflowText) {
    struct Case {
        std::size_t length;
        bool whole;
    };
    for (Case c : {Case{0, true}, Case{49, true}, Case{50, false}, Case{300, false}}) {
        Button button("", 1);
        RecordingParent parent;
        button.createWindow(parent);
        std::string text(c.length, 'a');
        // The window exists already, so the new caption must reach both the button and its window.
        // 49 characters are the longest shown whole.
        button.setCaption(text);
        std::string expected = c.whole ? text : std::string(Button::kOverflowCaption);
        EXPECT_EQ(button.caption(), expected) << c.length;
        EXPECT_EQ(parent.created[0]->text, expected) << c.length;
    }
}

TEST(ButtonCaptions, ALineFeedMakesTheWindowMultiLine) {
    Button button("Skicka\nspelet", 40031);
    button.setSize(130, 38);
    RecordingParent parent;
    button.createWindow(parent);
    // At height 38 the button itself is not multi-line; the line feed alone gives its window the
    // style.
    EXPECT_FALSE(button.multiLine());
    EXPECT_TRUE(parent.created[0]->style.multiLine);
}

}  // namespace
}  // namespace quenby
