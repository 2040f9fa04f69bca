#include "app/player_settings.h"

#include "app/settings.h"

namespace quenby {

namespace {
constexpr std::string_view kZoomName = "zoom";
constexpr std::string_view kAutoPauseName = "autoPause";
}  // namespace

void PlayerSettings::load() {
    zoom_ = readChoice(kZoomName, kMinZoom, kMaxZoom, kZoomUnset);
    autoPause_ = readChoice(kAutoPauseName, 0, 1, 1) == 1;
}

int PlayerSettings::readChoice(std::string_view name, int minimum, int maximum, int fallback) {
    std::optional<std::uint32_t> stored = settings_.readStoredInt(name);
    if (!stored || *stored < std::uint32_t(minimum) || *stored > std::uint32_t(maximum)) {
        return fallback;
    }
    return int(*stored);
}

bool PlayerSettings::setZoom(int factor) {
    if (factor < kMinZoom || factor > kMaxZoom) return false;
    zoom_ = factor;
    return settings_.writeInt(kZoomName, std::uint32_t(factor));
}

bool PlayerSettings::setAutoPause(bool on) {
    autoPause_ = on;
    return settings_.writeInt(kAutoPauseName, on ? 1 : 0);
}

}  // namespace quenby
