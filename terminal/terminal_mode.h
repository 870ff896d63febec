// Terminal mode: typed instructions are echoed and sent, Alt-R repeats the last one.
#pragma once

#include <string>

#include "app/keys.h"
#include "screen/console.h"
#include "screen/layout.h"

struct System;

namespace terminal {

struct TerminalState {
    // Kept from one visit to the next, a pending wrap included: the next key typed goes
    // where it would have gone.
    screen::CursorState terminalCursor;
    std::string instructionText;
    std::string lastInstruction;
};

void terminalMode(System& system);

// Collects one instruction, starting with pendingKey. On return pendingKey is KeyEnter,
// KeyQuit or KeyRepeat.
void editInstruction(System& system, app::Key& pendingKey, std::string& instructionText,
                     int minColumn);

}  // namespace terminal
