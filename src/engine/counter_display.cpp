/*
 * Draws a counter's value as digit images, doing nothing without a target, visibility or a current
 * frame.
 */
#include "engine/counter_display.h"

#include "gfx/image_list.h"

namespace quenby {

CounterDisplay::CounterDisplay() {
    category = 3;
}

CounterDisplay::CounterDisplay(ImageList& list) : digits(&list) {
    category = 3;
}

void CounterDisplay::draw() {
    if (!target || !visible) return;
    std::int32_t v = value();
    if (!digits || !digits->current()) return;
    char text[12];
    int count = 0;
    std::uint32_t rest = v < 0 ? 0u : std::uint32_t(v);
    // Digits come out lowest first, 305 as 5, 0, 3, so drawing runs backwards; 0 still gives one
    // digit.
    do {
        text[count++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);

    int step = digits->current()->width() + spacing;
    int x = pixelX();
    if (alignment == kCentred) {
        // Three digits with step 10 at x 100 start at 85.
        x -= count * step / 2;
    } else if (alignment == kRightEdge) {
        x -= count * step;
    }
    for (int i = count - 1; i >= 0; --i) {
        if (Surface* digit = digits->select(text[i] - '0')) target->draw(*digit, x, pixelY());
        x += step;
    }
}

}  // namespace quenby
