#pragma once

namespace quenby {

// The virtual-key code of a toolkit key (Qt::Key), 0 for keys the program
// has no code for: the raw key the program's key map (app/key_map.h) reads.
int virtualKeyFromQt(int qtKey);

}  // namespace quenby
