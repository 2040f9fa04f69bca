#pragma once

#include <string_view>

namespace quenby {

// What both front ends show of the program: its title (also the name of
// its settings key), the resources of its menu and icon, and the size of
// its picture.
inline constexpr std::string_view kProgramTitle = "Quenby Cruise (Tarvo Edition)";
inline constexpr int kMenuResourceId = 128;
inline constexpr int kIconResourceId = 341;
inline constexpr int kPictureWidth = 420;
inline constexpr int kPictureHeight = 300;

}  // namespace quenby
