/*
 * Computes the value of an expression while reading it, without building a tree. Each grammar
 * level is one method that calls the next tighter one, and primary goes back to sum for
 * parentheses and function arguments. The methods share pos_, which only moves forward, and pass
 * an empty optional upwards as soon as something fails. splitArguments is separate from the parser
 * and only cuts text at its outer commas.
 */
#include "picture_gen/expression.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace quenby::pictures {
namespace {

// Recursive descent over the grammar
//   sum := product (('+' | '-') product)*
//   product := unary (('*' | '/') unary)*
//   unary := '-' unary | primary
//   primary := number | name '(' sum (',' sum)* ')' | '(' sum ')'
class Parser {
public:
    // Keeps a view, not a copy, so the text must live as long as the parser.
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<double> parseAll() {
        std::optional<double> value = sum();
        skipSpace();
        // The whole text must be used up: "2 3" and "1e3" both begin with a valid number but fail
        // here on what remains.
        if (!value || pos_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // Consumes the character only if it comes next, so callers can try one operator after another.
    // Spaces before it are skipped even when it does not match.
    bool take(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Adding to left inside the loop groups from the left: 10-4-3 is (10-4)-3 = 3. Recursing on
    // the right side would give 9.
    std::optional<double> sum() {
        std::optional<double> left = product();
        while (left) {
            if (take('+')) {
                std::optional<double> right = product();
                if (!right) return std::nullopt;
                *left += *right;
            } else if (take('-')) {
                std::optional<double> right = product();
                if (!right) return std::nullopt;
                *left -= *right;
            } else {
                break;
            }
        }
        return left;
    }

    std::optional<double> product() {
        std::optional<double> left = unary();
        while (left) {
            if (take('*')) {
                std::optional<double> right = unary();
                if (!right) return std::nullopt;
                *left *= *right;
            } else if (take('/')) {
                std::optional<double> right = unary();
                // Division by zero counts as a failed expression, so no infinity enters the result
                // this way.
                if (!right || *right == 0.0) return std::nullopt;
                *left /= *right;
            } else {
                break;
            }
        }
        return left;
    }

    // Sits below product, so a sign may follow an operator: "2*-3" is -6. Calling itself allows
    // repeated signs, as in "--3"; there is no unary plus.
    std::optional<double> unary() {
        if (take('-')) {
            std::optional<double> value = unary();
            if (!value) return std::nullopt;
            return -*value;
        }
        return primary();
    }

    std::optional<double> primary() {
        skipSpace();
        if (take('(')) {
            std::optional<double> value = sum();
            if (!value || !take(')')) return std::nullopt;
            return value;
        }
        if (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) {
            size_t start = pos_;
            while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
            std::string name(text_.substr(start, pos_ - start));
            // A name must be a function call; a bare name such as "W" fails.
            if (!take('(')) return std::nullopt;
            std::vector<double> args;
            do {
                // Each argument is a full sum, so calls can be nested. At least one is required,
                // which makes "sin()" fail.
                std::optional<double> arg = sum();
                if (!arg) return std::nullopt;
                args.push_back(*arg);
            } while (take(','));
            if (!take(')')) return std::nullopt;
            return call(name, args);
        }
        return number();
    }

    // Takes the whole run of digits and dots first and lets strtod judge it: for "1.2.3" strtod
    // stops at the second dot, short of the end, and the number is refused. A sign is left to
    // unary.
    std::optional<double> number() {
        skipSpace();
        size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
            ++pos_;
        }
        if (start == pos_) return std::nullopt;
        std::string digits(text_.substr(start, pos_ - start));
        char* end = nullptr;
        double value = std::strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size()) return std::nullopt;
        return value;
    }

    // A function is chosen by name and argument count together, so "min(1,2,3)" fails just as an
    // unknown name does. Angles are in degrees: sin(30) is about 0.5.
    static std::optional<double> call(const std::string& name, const std::vector<double>& args) {
        constexpr double kRadians = std::numbers::pi / 180.0;
        if (name == "sin" && args.size() == 1) return std::sin(args[0] * kRadians);
        if (name == "cos" && args.size() == 1) return std::cos(args[0] * kRadians);
        if (name == "abs" && args.size() == 1) return std::fabs(args[0]);
        if (name == "min" && args.size() == 2) return std::min(args[0], args[1]);
        if (name == "max" && args.size() == 2) return std::max(args[0], args[1]);
        return std::nullopt;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// The parser is gone when this returns, so the text is needed only during the call.
std::optional<double> evaluate(std::string_view text) {
    return Parser(text).parseAll();
}

std::vector<std::string> splitArguments(const std::string& inner) {
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (char c : inner) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        // Only a comma at depth 0 separates: "mix(a,b,0.5),skin.2,0.3" gives three parts, the
        // first with its inner commas intact. Spaces stay in the parts.
        if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Adds the last part even when it is empty, so empty text gives one empty part and a count
    // check still notices a trailing comma.
    parts.push_back(current);
    return parts;
}

}  // namespace quenby::pictures
