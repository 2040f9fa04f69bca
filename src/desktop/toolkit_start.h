#pragma once

namespace quenby {

// The toolkit ends the program with an abort and a message about
// reinstalling it when no display can be opened. While the toolkit starts,
// its messages are held back; a fatal one becomes one line naming the
// display that failed, and the program ends with exit code 2.
void holdToolkitMessagesWhileStarting();
// The toolkit is up: the messages held back are written as usual, and every
// later one as it comes.
void toolkitStarted();

// The exit code when there is no display to show the window on.
inline constexpr int kNoDisplayExit = 2;

}  // namespace quenby
