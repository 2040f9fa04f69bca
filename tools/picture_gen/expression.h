#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenby::pictures {

// Evaluates a numeric expression of the drawing sources: numbers, + - * /,
// parentheses, unary minus and the functions sin, cos (degrees), min, max,
// abs. Returns nothing when the text is not a complete expression.
std::optional<double> evaluate(std::string_view text);

// Splits the arguments of a call such as "mix(a,b,t)" (the text between its
// outer parentheses) at the commas outside any inner parentheses.
std::vector<std::string> splitArguments(const std::string& inner);

}  // namespace quenby::pictures
