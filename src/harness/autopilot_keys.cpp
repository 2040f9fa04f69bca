/*
 * Turns the pilot's choice for the current game state into key actions, holding or releasing
 * arrows and tapping space.
 */
#include "harness/autopilot_keys.h"

#include "engine/keyboard_controller.h"

namespace quenby {

void AutopilotKeys::steer(Game& game) {
    std::uint8_t keys = pilot_.steer(game);
    const std::pair<std::uint8_t, int> arrows[] = {{polled::kLeft, vk::kLeft},
                                                   {polled::kRight, vk::kRight},
                                                   {polled::kUp, vk::kUp},
                                                   {polled::kDown, vk::kDown}};
    // Clear bits release their key, so an arrow held by an earlier call does not stay down.
    for (auto [bit, key] : arrows) keys& bit ? keys_.hold(key) : keys_.release(key);
    if (keys & polled::kSpace) keys_.tap(vk::kSpace);
}

}  // namespace quenby
