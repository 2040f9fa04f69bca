#pragma once

#include <optional>
#include <string_view>

namespace quenby::pictures {

// Evaluates a numeric expression of the drawing sources: numbers, + - * /,
// parentheses, unary minus and the functions sin, cos (degrees), min, max,
// abs. Returns nothing when the text is not a complete expression.
std::optional<double> evaluate(std::string_view text);

}  // namespace quenby::pictures
