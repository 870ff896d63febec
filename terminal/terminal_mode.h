// Terminal mode: typed instructions are echoed and sent, Alt-R repeats the last one.
//
// Principle of operation. terminalMode holds the terminal page while it runs: it puts the
// cursor back where the last visit left it, echoes each key read in the left pane and
// collects it (editInstruction, with the backspace step of terminal/backspace_entry),
// sends the instruction with its CR when Enter comes, and on KeyQuit keeps the cursor for
// the next visit. The controller's replies appear meanwhile, shown by the receive display
// at the handling points of every key wait.
// Owns: the terminal cursor, the instruction being typed and the last one
// (terminal/terminal_state.h). Calls: the key waits of core/, the screen's operations and
// the divider, and the serial channel's sendText.
#pragma once

#include <string>

#include "core/keys.h"

struct System;

namespace terminal {

void terminalMode(System& system);

// Collects one instruction, starting with pendingKey. On return pendingKey is KeyEnter,
// KeyQuit or KeyRepeat.
void editInstruction(System& system, core::Key& pendingKey, std::string& instructionText,
                     int minColumn);

}  // namespace terminal
