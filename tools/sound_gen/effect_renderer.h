#pragma once

#include <vector>

#include "sound_gen/effect_description.h"

namespace quenby {

// Synthesises an effect: every voice (and grain) mixed, a DC blocker, the
// edge fades, and the whole scaled so its loudest sample is the effect's
// peak. Samples are in [-1, 1], at the effect's sample rate.
std::vector<double> renderEffect(const EffectDescription& effect);

}  // namespace quenby
