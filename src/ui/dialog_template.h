#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenby {

enum class ControlKind { PushButton, DefaultPushButton, Edit, Static, GroupBox };

// One control of a dialog; position and size in dialog units.
struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    std::string text;  // Windows-1252
    int x = 0, y = 0, width = 0, height = 0;
    bool multiLine = false;
    bool readOnly = false;
    bool verticalScroll = false;
    bool border = false;
    bool autoHorizontalScroll = false;
    bool password = false;
};

// A modal dialog's template: its size in dialog units, its font and its
// controls in tab order.
struct DialogTemplate {
    int width = 0, height = 0;
    int fontPoints = 8;
    std::string fontFamily;
    bool caption = false;
    bool systemMenu = false;
    std::vector<ControlTemplate> controls;

    const ControlTemplate* find(int id) const;
};

// Reads a dialog resource:
//   DIALOG width height
//   STYLE [CAPTION] [SYSMENU] [MODALFRAME]
//   FONT points "family"
//   CONTROL id KIND "text" x y width height [flags]
// KIND is PUSHBUTTON, DEFPUSHBUTTON, EDIT, STATIC or GROUPBOX; the flags
// are MULTILINE, READONLY, VSCROLL, BORDER, AUTOHSCROLL and PASSWORD.
// Sizes run from 0 to kMaxDialogUnits. None when the script is malformed.
std::optional<DialogTemplate> parseDialog(std::span<const std::uint8_t> bytes);

constexpr int kMaxDialogUnits = 2000;
constexpr int kMaxDialogControls = 64;

}  // namespace quenby
