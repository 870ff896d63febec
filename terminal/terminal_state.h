// Terminal mode's record. Data only; the operations are in terminal/terminal_mode.h.
#pragma once

#include <string>

#include "screen/console.h"

namespace terminal {

struct TerminalState {
    // Kept from one visit to the next, with any pending wrap, so the next key typed goes
    // where it would have gone.
    screen::CursorState terminalCursor;
    std::string instructionText;
    std::string lastInstruction;
};

}  // namespace terminal
