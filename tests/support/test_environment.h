#pragma once

namespace quenby::testing {

// The soundfont the tests play with: the small General MIDI one the set-up
// installs. Each test program names it in QUENBY_SOUNDFONT, the first place
// the program looks, so that the system's default soundfonts (whichever a
// machine has) play no part.
constexpr const char* kTestSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Sets up the environment every test program runs in: no display (Qt's
// offscreen platform), no sound server (SDL's dummy driver), a private
// runtime folder, loopback requests never sent to a proxy, kTestSoundfont,
// and a fresh configuration folder so that no test reads or writes the
// user's own settings. Values the caller set are kept, but for the
// soundfont and the configuration folder.
void prepareTestEnvironment();

}  // namespace quenby::testing
