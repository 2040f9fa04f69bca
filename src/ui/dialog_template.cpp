/*
 * Turns a dialog script into a template, line by line: the first line must give the size, and the
 * style, font and control lines after it may come in any order. A line that does not fit its form
 * refuses the whole script, so a caller gets a complete template or none.
 */
#include "ui/dialog_template.h"

#include <array>
#include <string_view>
#include <utility>

#include "ui/resource_script.h"

namespace quenby {

// Parsing does not refuse duplicate ids, so the first match in tab order wins. The pointer leads
// into controls and is valid only until that vector changes or goes away.
const ControlTemplate* DialogTemplate::find(int id) const {
    for (const ControlTemplate& control : controls) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

namespace {

constexpr std::array<std::pair<std::string_view, ControlKind>, 5> kKinds = {{
    {"PUSHBUTTON", ControlKind::PushButton},
    {"DEFPUSHBUTTON", ControlKind::DefaultPushButton},
    {"EDIT", ControlKind::Edit},
    {"STATIC", ControlKind::Static},
    {"GROUPBOX", ControlKind::GroupBox},
}};

bool inRange(int v) {
    return v >= 0 && v <= kMaxDialogUnits;
}

bool readControl(const ScriptLine& line, ControlTemplate& control) {
    if (line.numbers.size() != 5 || !line.text) return false;
    control.id = line.numbers[0];
    control.x = line.numbers[1];
    control.y = line.numbers[2];
    control.width = line.numbers[3];
    control.height = line.numbers[4];
    // The id must fit in 16 bits; negative places and sizes are refused along with those above the
    // limit.
    if (control.id < 0 || control.id > 0xFFFF || !inRange(control.x) || !inRange(control.y) ||
        !inRange(control.width) || !inRange(control.height)) {
        return false;
    }
    control.text = *line.text;
    bool haveKind = false;
    for (const std::string& flag : line.flags) {
        bool known = true;
        if (flag == "MULTILINE") {
            control.multiLine = true;
        } else if (flag == "READONLY") {
            control.readOnly = true;
        } else if (flag == "VSCROLL") {
            control.verticalScroll = true;
        } else if (flag == "BORDER") {
            control.border = true;
        } else if (flag == "AUTOHSCROLL") {
            control.autoHorizontalScroll = true;
        } else if (flag == "PASSWORD") {
            control.password = true;
        } else {
            known = false;
            for (const auto& [name, kind] : kKinds) {
                // A second kind word fails this test and leaves known false, so a control naming
                // two kinds is refused, even when both are the same.
                if (flag == name && !haveKind) {
                    control.kind = kind;
                    haveKind = known = true;
                }
            }
        }
        if (!known) return false;
    }
    // Without a kind word the line is refused rather than left at the default Static.
    return haveKind;
}

}  // namespace

std::optional<DialogTemplate> parseDialog(std::span<const std::uint8_t> bytes) {
    auto lines = parseResourceScript(bytes);
    // The check for an empty script must come before front(), which needs at least one line.
    if (!lines || lines->empty()) return std::nullopt;
    DialogTemplate dialog;
    const ScriptLine& head = lines->front();
    if (head.keyword != "DIALOG" || head.numbers.size() != 2 || head.text || !head.flags.empty() ||
        !inRange(head.numbers[0]) || !inRange(head.numbers[1])) {
        return std::nullopt;
    }
    dialog.width = head.numbers[0];
    dialog.height = head.numbers[1];
    for (std::size_t i = 1; i < lines->size(); ++i) {
        const ScriptLine& line = (*lines)[i];
        if (line.keyword == "STYLE" && line.numbers.empty() && !line.text) {
            for (const std::string& flag : line.flags) {
                if (flag == "CAPTION") {
                    dialog.caption = true;
                } else if (flag == "SYSMENU") {
                    dialog.systemMenu = true;
                } else if (flag != "MODALFRAME") {
                    return std::nullopt;
                }
            }
        } else if (line.keyword == "FONT" && line.numbers.size() == 1 && line.text &&
                   line.flags.empty() && line.numbers[0] > 0 && line.numbers[0] <= 72) {
            // A later FONT line replaces an earlier one; with none, the size stays 8 points and
            // the family empty.
            dialog.fontPoints = line.numbers[0];
            dialog.fontFamily = *line.text;
        } else if (line.keyword == "CONTROL") {
            // Checked before the control is added, so the 64th is taken and the 65th refuses the
            // script.
            if (int(dialog.controls.size()) == kMaxDialogControls) return std::nullopt;
            if (!readControl(line, dialog.controls.emplace_back())) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return dialog;
}

}  // namespace quenby
