// Terminal mode: typed instructions are echoed and sent, Alt-R repeats the last one.
#pragma once

#include <string>

#include "app/keys.h"

struct System;

namespace terminal {

void terminalMode(System& system);

// Collects one instruction, starting with pendingKey. On return pendingKey is KeyEnter,
// KeyQuit or KeyRepeat.
void editInstruction(System& system, app::Key& pendingKey, std::string& instructionText,
                     int minColumn);

}  // namespace terminal
