#pragma once

namespace quenby {

// The virtual-key code of a toolkit key (Qt::Key), 0 for keys the program
// has no code for.
int virtualKeyFromQt(int qtKey);

// The arrow a letter steers like, for a player's left hand: W up, A left,
// S down, D right; 0 for every other key.
int steeringArrowFromQt(int qtKey);

}  // namespace quenby
