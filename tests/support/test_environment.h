#pragma once

namespace quenby::testing {

// Sets up the environment every test program runs in: no display (Qt's
// offscreen platform), no sound server (SDL's dummy driver), a private
// runtime folder, loopback requests never sent to a proxy, and a fresh
// configuration folder so that no test reads or writes the user's own
// settings. Values the caller set are kept, but for the configuration folder.
void prepareTestEnvironment();

}  // namespace quenby::testing
