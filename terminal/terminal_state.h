// Terminal mode's record. Plain data; the operations are in terminal/terminal_mode.h.
#pragma once

#include <string>

#include "screen/console.h"

namespace terminal {

struct TerminalState {
    // Kept from one visit to the next, a pending wrap included: the next key typed goes
    // where it would have gone.
    screen::CursorState terminalCursor;
    std::string instructionText;
    std::string lastInstruction;
};

}  // namespace terminal
