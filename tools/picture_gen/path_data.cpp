/*
 * Turns an outline string into a painter path in two steps: the text is cut into words, then a
 * loop takes a command letter and as many numbers as that command needs. Numbers go through the
 * caller's reader, so a word may be an expression. The pen position is read back from the path
 * after each step, because relative commands build on it. An unreadable number, a short group or a
 * number before the first command gives nullopt instead of a partial path.
 */
#include "picture_gen/path_data.h"

#include <cctype>
#include <vector>

namespace quenby::pictures {
namespace {

// Separators count only outside parentheses, so "M (a + 1),5" gives the three words M, (a + 1) and
// 5. Runs of separators give no empty words.
std::vector<std::string> splitWords(const std::string& data) {
    std::vector<std::string> words;
    std::string current;
    int depth = 0;
    for (char c : data) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        bool separator = depth == 0 && (std::isspace(static_cast<unsigned char>(c)) || c == ',');
        if (separator) {
            if (!current.empty()) words.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) words.push_back(current);
    return words;
}

// -1 marks a letter that is no command, 0 a command without arguments; the parser depends on the
// difference.
int argumentCount(char command) {
    switch (std::toupper(static_cast<unsigned char>(command))) {
        case 'M':
        case 'L':
            return 2;
        case 'H':
        case 'V':
            return 1;
        case 'C':
            return 6;
        case 'Q':
        case 'E':
            return 4;
        case 'A':
            return 6;
        case 'Z':
            return 0;
        default:
            return -1;
    }
}

}  // namespace

std::optional<QPainterPath> parsePathData(const std::string& data, const NumberReader& number) {
    std::vector<std::string> words = splitWords(data);
    QPainterPath path;
    QPointF current(0, 0);
    size_t i = 0;
    char command = 0;
    while (i < words.size()) {
        const std::string& w = words[i];
        // Only a word at the start of a group is tested as a command. In "M h 5" the h is read as
        // a number, but after a complete group it would start a horizontal line.
        if (w.size() == 1 && argumentCount(w[0]) >= 0) {
            command = w[0];
            ++i;
            if (std::toupper(static_cast<unsigned char>(command)) == 'Z') {
                path.closeSubpath();
                current = path.currentPosition();
                continue;
            }
        } else if (command == 0) {
            return std::nullopt;
        }
        int n = argumentCount(command);
        // n is 0 here when a number follows Z, which has no group to repeat. The length test keeps
        // the loop below inside words.
        if (n == 0 || i + size_t(n) > words.size()) return std::nullopt;
        std::vector<double> v;
        for (int k = 0; k < n; ++k) {
            std::optional<double> value = number(words[i + size_t(k)]);
            if (!value) return std::nullopt;
            v.push_back(*value);
        }
        i += size_t(n);
        bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        double ox = relative ? current.x() : 0, oy = relative ? current.y() : 0;
        switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M':
                path.moveTo(ox + v[0], oy + v[1]);
                // Further pairs after a move are lines: "M 0 0 10 0 10 5" moves to 0,0 and draws
                // to 10,0 and then 10,5.
                if (command == 'M') command = 'L';
                if (command == 'm') command = 'l';
                break;
            case 'L':
                path.lineTo(ox + v[0], oy + v[1]);
                break;
            case 'H':
                path.lineTo(ox + v[0], current.y());
                break;
            case 'V':
                path.lineTo(current.x(), oy + v[0]);
                break;
            case 'C':
                path.cubicTo(ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
                break;
            case 'Q':
                path.quadTo(ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
                break;
            case 'E':
                path.addEllipse(QPointF(v[0], v[1]), v[2], v[3]);
                break;
            case 'A': {
                QRectF box(v[0] - v[2], v[1] - v[3], 2 * v[2], 2 * v[3]);
                // arcTo alone would join the pen to the arc with a line, so the pen first jumps to
                // the start angle. "A 50 50 10 20 0 90" runs from 60,50 to 50,30.
                path.arcMoveTo(box, v[4]);
                path.arcTo(box, v[4], v[5]);
                break;
            }
            default:
                return std::nullopt;
        }
        current = path.currentPosition();
    }
    return path;
}

}  // namespace quenby::pictures
