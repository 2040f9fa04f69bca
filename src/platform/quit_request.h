#pragma once

namespace quenby {

// A quit request from outside (SIGTERM, SIGINT), readable from anywhere:
// work that blocks the main thread, such as an HTTP transfer, looks at it
// and gives up early, so that the main loop can end the program.

// Safe to call from a signal handler.
void noteQuitRequest() noexcept;
bool quitRequested() noexcept;
// A new run of the main loop starts without a request.
void clearQuitRequest() noexcept;

}  // namespace quenby
