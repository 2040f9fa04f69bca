#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenby::testing {

// Runs a tool to its end (at most limit), calling whileWaiting meanwhile,
// and gives its standard output; none when it failed or took too long.
std::optional<std::string> runTool(const std::vector<std::string>& argv,
                                   const std::function<void()>& whileWaiting = {},
                                   std::chrono::milliseconds limit = std::chrono::seconds(10));

// Calls step until done is true or limit ran out; true when done.
bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace quenby::testing
