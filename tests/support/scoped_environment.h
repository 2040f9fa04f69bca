#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenby::test {

// Sets or removes environment variables for the life of the object, and
// puts back what was there before.
class ScopedEnvironment {
public:
    // A variable's value; a null pointer removes the variable.
    struct Value {
        Value(const char* text) : text(text ? std::optional<std::string>(text) : std::nullopt) {}
        Value(const std::string& text) : text(text) {}
        std::optional<std::string> text;
    };

    ScopedEnvironment(std::initializer_list<std::pair<std::string, Value>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            apply(name, value.text);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace quenby::test
