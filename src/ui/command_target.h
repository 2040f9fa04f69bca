#pragma once

namespace quenby {

// Whatever takes the command of a menu item, a button or the game flow for
// the main loop to execute: the main window. A newer command replaces one
// that was not read yet.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    virtual void setPendingCommand(int commandId) = 0;
};

}  // namespace quenby
