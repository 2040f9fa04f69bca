#pragma once

#include "engine/guarded_counter.h"

namespace quenby {

class ImageList;

// A guarded counter that draws its value as a row of digit images; frames
// 0 to 9 of the list are the digits.
class CounterDisplay : public GuardedCounter {
public:
    // Only a counter: never drawn.
    CounterDisplay();
    explicit CounterDisplay(ImageList& digits);

    // The value in decimal (a negative value as 0), placed by alignment.
    void draw() override;

    enum Alignment { kCentred = 0, kLeftEdge = 1, kRightEdge = 2 };

    ImageList* digits = nullptr;
    int spacing = 0;    // extra pixels between two digits
    int alignment = 1;  // any value but 0 and 2 starts the row at pixelX
};

}  // namespace quenby
