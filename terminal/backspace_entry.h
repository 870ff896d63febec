// The backspace step of every typed entry (terminal mode and file mode).
#pragma once

#include <string>

#include "core/keys.h"

struct System;

namespace terminal {

// Moves the cursor one column left (never left of minColumn) and blanks that cell. Drops
// the text's last character, or all of it when the cursor lands on minColumn. Empties the
// key.
void backspaceEntry(System& system, std::string& text, core::Key& key, int minColumn);

}  // namespace terminal
