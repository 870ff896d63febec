// Terminal mode: the operator types instructions, which are echoed and sent. Alt-R
// repeats the last one. terminal/ owns the terminal cursor, the instruction being typed and
// the last one (terminal/terminal_state.h). It calls core/'s key waits, the screen
// operations and the divider, and serial::sendText. File mode uses its backspace step
// (terminal/backspace_entry.h).
//
// terminalMode runs on the terminal page. It puts the cursor back where the last visit
// left it. editInstruction adds each key read to the instruction and echoes it in the left
// pane on its next turn. On Enter the instruction goes out, ending with its CR. On KeyQuit
// the cursor is kept for the next visit. Meanwhile the receive display shows the replies
// at each key wait's handling points.
#pragma once

#include <string>

#include "core/keys.h"

struct System;

namespace terminal {

void terminalMode(System& system);

// Collects one instruction, starting with pendingKey (taken as it is, even a Backspace).
// On return pendingKey is KeyEnter, KeyQuit or KeyRepeat.
void editInstruction(System& system, core::Key& pendingKey, std::string& instructionText,
                     int minColumn);

}  // namespace terminal
