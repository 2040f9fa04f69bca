#pragma once

#include <QPainterPath>

#include <functional>
#include <optional>
#include <string>

namespace quenby::pictures {

// Turns a number word of the sources into a value (after variables).
using NumberReader = std::function<std::optional<double>(const std::string&)>;

// Parses outline data: words separated by spaces or commas, commands
//   M x y, L x y, H x, V y, C x1 y1 x2 y2 x y, Q x1 y1 x y (lower case:
//   relative to the current point), Z (close),
//   E cx cy rx ry (a whole ellipse), A cx cy rx ry start span (an arc as a
//   new open subpath; degrees counter-clockwise from 3 o'clock).
// A command letter may be followed by several coordinate groups.
std::optional<QPainterPath> parsePathData(const std::string& data, const NumberReader& number);

}  // namespace quenby::pictures
