// The backspace step of every typed entry.
#pragma once

#include <string>

#include "core/keys.h"

struct System;

namespace terminal {

// Steps the cursor one column left (never left of minColumn), blanks that cell, drops
// the last character of the text (all of it at minColumn) and empties the key.
void backspaceEntry(System& system, std::string& text, core::Key& key, int minColumn);

}  // namespace terminal
